#pragma once
// Every message number the programs look up, named by the control or message that
// shows it and grouped by window. Windows use these names, never bare numbers, and
// kMessageNumbersInUse below lists each number once: a test checks that the shipped
// catalogue has a text for each of them in all five languages, so a number added
// here must also be added to that list and to the catalogue source.

#include <algorithm>
#include <array>
#include <functional>

#include "catalogue/catalogue_record.h"

namespace kv::msg {

// The OK and cancel buttons of every dialog.
inline constexpr MessageNumber kOk = 1;
inline constexpr MessageNumber kCancel = 2;

// Main window: frame and Drives page.
inline constexpr MessageNumber kVersion = 112;               // Label2, also the splash window
inline constexpr MessageNumber kResourcesToCheck = 136;      // Label19
inline constexpr MessageNumber kScanButton = 137;            // SpeedButton1
inline constexpr MessageNumber kExitButton = 138;            // SpeedButton2 outside a scan
inline constexpr MessageNumber kVirusListLabel = 143;        // Label4 of the Viruslist page
inline constexpr MessageNumber kAddFolderButton = 144;       // SpeedButton3
inline constexpr MessageNumber kRemoveResourcesButton = 145; // SpeedButton4
inline constexpr MessageNumber kAddFileButton = 146;         // SpeedButton5
inline constexpr MessageNumber kUseTimerLabel = 147;         // Label6 beside SpeedButton6

// Main window: hints (status line and tooltips).
inline constexpr MessageNumber kHintStartScan = 101;           // SpeedButton1, AvviaScansione1
inline constexpr MessageNumber kHintStopOrExit = 102;          // SpeedButton2
inline constexpr MessageNumber kHintCurrentFolder = 103;       // Label20
inline constexpr MessageNumber kHintDriveList = 104;           // DriveComboBox1
inline constexpr MessageNumber kHintFolderTree = 105;          // DirectoryListBox1
inline constexpr MessageNumber kHintAddFolder = 106;           // SpeedButton3
inline constexpr MessageNumber kHintRemoveResources = 107;     // SpeedButton4
inline constexpr MessageNumber kHintAddFile = 108;             // SpeedButton5
inline constexpr MessageNumber kHintPathEditor = 109;          // SpeedButton14
inline constexpr MessageNumber kHintResourceList = 213;        // imgLBox2
inline constexpr MessageNumber kHintInternetMode = 214;        // ModalitInternet1
inline constexpr MessageNumber kHintCheckArchives = 215;       // ControllaZipFiles1
inline constexpr MessageNumber kHintCheckSubfolders = 216;     // Controllasottocartelle1
inline constexpr MessageNumber kHintSchedule = 217;            // SpeedButton6, Attivatimer1
inline constexpr MessageNumber kHintSaveReport = 218;          // SalvaReport1
inline constexpr MessageNumber kHintViewLogFile = 219;         // VisualizzaLogfile1
inline constexpr MessageNumber kHintEnlargeReport = 220;       // Allargafinestra1
inline constexpr MessageNumber kHintPrint = 221;               // Stampa1
inline constexpr MessageNumber kHintInternetToggle = 273;      // SpeedButton7
inline constexpr MessageNumber kHintAddDownloadFolder = 274;   // BitBtn1 of the Internet page
inline constexpr MessageNumber kHintRemoveDownloadFolders = 275;  // BitBtn2 of the Internet page

// Main menu, through the items' help context numbers.
inline constexpr MessageNumber kMenuFile = 115;
inline constexpr MessageNumber kMenuStartScan = 116;
inline constexpr MessageNumber kMenuStopScan = 117;
inline constexpr MessageNumber kMenuShowSetup = 118;
inline constexpr MessageNumber kMenuExit = 119;
inline constexpr MessageNumber kMenuReport = 120;
inline constexpr MessageNumber kMenuShowReport = 121;
inline constexpr MessageNumber kMenuSaveReport = 122;
inline constexpr MessageNumber kMenuViewLogFile = 123;
inline constexpr MessageNumber kMenuEnlargeWindow = 124;
inline constexpr MessageNumber kMenuPrint = 125;
inline constexpr MessageNumber kMenuShowPanel = 127;
inline constexpr MessageNumber kMenuActivateTimer = 128;
inline constexpr MessageNumber kMenuInternetMode = 129;
inline constexpr MessageNumber kMenuOptions = 130;
inline constexpr MessageNumber kMenuCheckZipFiles = 131;
inline constexpr MessageNumber kMenuHelp = 132;
inline constexpr MessageNumber kMenuContents = 133;
inline constexpr MessageNumber kMenuAbout = 134;
inline constexpr MessageNumber kMenuCheckSubfolders = 206;

// Main window: the five tabs, in page order.
inline constexpr MessageNumber kTabSetup = 340;
inline constexpr MessageNumber kTabReport = 341;
inline constexpr MessageNumber kTabInternet = 342;
inline constexpr MessageNumber kTabVirusList = 343;
inline constexpr MessageNumber kTabUpdate = 344;

// Main window: other texts.
inline constexpr MessageNumber kVirusListMissing = 199;      // only line of the Viruslist page
inline constexpr MessageNumber kTipFindings = 209;           // tray tip, followed by the count
inline constexpr MessageNumber kTipScanRunning = 210;        // tray tip during a scan
// A date and time picture for FormatDateTime: dd mm yyyy hh nn ss, "/" the date
// separator, ":" the time separator.
inline constexpr MessageNumber kLastCheckFormat = 212;
inline constexpr MessageNumber kQuestionCaption = 198;       // after a scan with findings
inline constexpr MessageNumber kQuestionText = 223;
inline constexpr MessageNumber kSplashText = 272;            // splash window below 256 colours

// Path editor.
inline constexpr MessageNumber kPathEditorCaption = 172;
inline constexpr MessageNumber kPathEditorLabel = 173;

// Report lines: header, titles, summaries.
inline constexpr MessageNumber kReportCheckTime = 188;       // header, before the clock
inline constexpr MessageNumber kReportChecking = 189;        // resource title; status label
inline constexpr MessageNumber kSummaryFilesSeen = 191;
inline constexpr MessageNumber kSummaryFilesScanned = 192;
inline constexpr MessageNumber kSummaryArchivesOpened = 193;
inline constexpr MessageNumber kSummaryInfectedFound = 194;
inline constexpr MessageNumber kTotalsTitle = 195;
inline constexpr MessageNumber kTotalInfectedFound = 209;    // the same text as kTipFindings
inline constexpr MessageNumber kRequestRunNoEntries = 211;

// Report status words, appended to the lines of findings and acted-on files.
inline constexpr MessageNumber kStatusCopied = 182;
inline constexpr MessageNumber kStatusMoved = 183;
inline constexpr MessageNumber kStatusDeleted = 184;
inline constexpr MessageNumber kStatusRenamed = 185;         // kept beside its siblings; no flag shows it
inline constexpr MessageNumber kStatusCleaned = 186;
inline constexpr MessageNumber kStatusCleanFailed = 187;
inline constexpr MessageNumber kStatusInfected = 190;
inline constexpr MessageNumber kStatusInfectedArchive = 208;
inline constexpr MessageNumber kStatusAutoMacro = 224;

// Enlarged report and log viewer, actions on infected files.
inline constexpr MessageNumber kEnlargedReportCaption = 174;
inline constexpr MessageNumber kActionListLabel = 175;       // Label8
inline constexpr MessageNumber kActionCopy = 176;            // the action list, in index order
inline constexpr MessageNumber kActionMove = 177;
inline constexpr MessageNumber kActionDelete = 178;
inline constexpr MessageNumber kActionRename = 179;
inline constexpr MessageNumber kActionClean = 180;
inline constexpr MessageNumber kDestinationFolderLabel = 181;  // TFormDettagli

// Scheduler dialog.
inline constexpr MessageNumber kSchedulerCaption = 148;      // also the header of a request run
inline constexpr MessageNumber kSchedulerDay = 149;
inline constexpr MessageNumber kSunday = 150;                // 150 to 156: Sunday to Saturday
inline constexpr MessageNumber kSaturday = 156;
inline constexpr MessageNumber kEveryDay = 157;
inline constexpr MessageNumber kSchedulerHour = 170;
inline constexpr MessageNumber kSchedulerMinutes = 171;
inline constexpr MessageNumber kSchedulerMonth = 258;
inline constexpr MessageNumber kJanuary = 259;               // 259 to 270: January to December
inline constexpr MessageNumber kDecember = 270;
inline constexpr MessageNumber kEveryMonth = 271;

// Internet page and the download-folder dialog.
inline constexpr MessageNumber kInternetModeLabel = 200;     // Label7
inline constexpr MessageNumber kDownloadFoldersLabel = 201;  // Label14
inline constexpr MessageNumber kAddDownloadFolder = 202;     // BitBtn1
inline constexpr MessageNumber kRemoveDownloadFolders = 203; // BitBtn2
inline constexpr MessageNumber kCurrentFolderLabel = 222;    // TFolderList Label1

// Installer window.
inline constexpr MessageNumber kSetupInfoFirst = 100;        // Memo1 holds 100 to 105, one per line;
inline constexpr MessageNumber kSetupInfoLast = 105;         // 101 to 105 are the main window's hints
inline constexpr MessageNumber kSetupLeave = kMenuExit;      // Button2
inline constexpr MessageNumber kSetupOptions = 140;          // Label15
inline constexpr MessageNumber kSetupCannotCreateFolder = 399;
inline constexpr MessageNumber kSetupNotEnoughSpace = 400;
inline constexpr MessageNumber kSetupSubtitle = 401;         // Label1, Label12
inline constexpr MessageNumber kSetupSpaceRequired = 402;    // Label6
inline constexpr MessageNumber kSetupSpaceFree = 403;        // Label7
inline constexpr MessageNumber kSetupOptionsHeading = 404;   // Label18
inline constexpr MessageNumber kSetupResidentDriver = 405;   // Label14 beside the VxD check box
inline constexpr MessageNumber kSetupWelcome = 406;          // 406 to 409: texts the window may place
inline constexpr MessageNumber kSetupInstructions = 407;
inline constexpr MessageNumber kSetupResidentDriverNote = 408;
inline constexpr MessageNumber kSetupCopyingNote = 409;
inline constexpr MessageNumber kSetupDestinationFolder = 410;  // Label4, Label17
inline constexpr MessageNumber kSetupLanguage = 411;         // Label3
inline constexpr MessageNumber kSetupChooseFolder = 412;     // Button5
inline constexpr MessageNumber kSetupInstall = 413;          // Button1

// Error boxes: the first line, followed by the file and the system's reason.
inline constexpr MessageNumber kLogNotWritten = 450;
inline constexpr MessageNumber kFileNotWritten = 451;
inline constexpr MessageNumber kFileNotRead = 452;
// Scheduler dialog: after a field's text in quotes, when it is no whole number.
inline constexpr MessageNumber kNotAWholeNumber = 453;
// Error box: the printer did not take the report.
inline constexpr MessageNumber kReportNotPrinted = 454;
// Message box of Help > Contents: no user manual could be opened.
inline constexpr MessageNumber kManualNotOpened = 460;

// Report lines of what a scan did not scan, or not to its end: the reason
// follows the path (a system error or a number may follow in parentheses).
inline constexpr MessageNumber kNotScannedCannotOpen = 500;
inline constexpr MessageNumber kNotEnteredCannotOpen = 501;
inline constexpr MessageNumber kNotEnteredTooDeep = 502;
inline constexpr MessageNumber kNotEnteredMountedAgain = 503;
inline constexpr MessageNumber kWalkEndedFolderMoved = 504;
inline constexpr MessageNumber kNotScannedNotARegularFile = 505;
inline constexpr MessageNumber kNotScannedCopyNotWritten = 506;
inline constexpr MessageNumber kScannedInPartMemberLimit = 507;
inline constexpr MessageNumber kScannedInPartDamagedData = 508;
inline constexpr MessageNumber kNotScannedFileBudget = 509;
inline constexpr MessageNumber kNotScannedUnsupportedMethod = 510;
inline constexpr MessageNumber kNotScannedEncrypted = 511;
inline constexpr MessageNumber kNotScannedHeaderMismatch = 512;
inline constexpr MessageNumber kArchiveCountMismatch = 513;
inline constexpr MessageNumber kNotScannedTooManyMembers = 514;
inline constexpr MessageNumber kNotScannedDamagedDirectory = 515;
inline constexpr MessageNumber kNotScannedNestedTooDeep = 516;
inline constexpr MessageNumber kNotScannedDatabaseNotLoaded = 517;
inline constexpr MessageNumber kScannedInPartNoMemory = 518;
// Actions on infected files.
inline constexpr MessageNumber kStatusTo = 530;            // "<copied> <to> <path the copy got>"
inline constexpr MessageNumber kDeleteQuestion = 531;      // asked once before Delete; %1 the number of files
inline constexpr MessageNumber kStatusActionFailed = 532;  // the action could not be done on the file
// Error boxes of the lists read at start: a list file that cannot be read
// (kept as it is), and lines too long for a path (left out).
inline constexpr MessageNumber kListNotRead = 560;
inline constexpr MessageNumber kListLinesTooLong = 561;
// Error box at start: the folder for temporary copies is not the user's own.
inline constexpr MessageNumber kTempFolderNotUsed = 562;
// Texts that were fixed once: Italiano and English keep their old words.
inline constexpr MessageNumber kSetupCopying = 650;          // installer's status, before the file's name
inline constexpr MessageNumber kSetupBack = 651;             // Button4 of the folder page
inline constexpr MessageNumber kSetupDisketteCaption = 652;  // the box that asks for the next diskette
inline constexpr MessageNumber kSetupErrorCaption = 653;     // the error boxes of the installer and the update page
inline constexpr MessageNumber kSetupCannotWrite = 654;      // before the file, ": " and the reason
inline constexpr MessageNumber kTrayShow = 655;              // MostraKarvelon1
inline constexpr MessageNumber kTrayHide = 656;              // NascondiPannello1
inline constexpr MessageNumber kTrayStartScan = 657;         // AvviaScansione2
inline constexpr MessageNumber kTrayClose = 658;             // ChiudiKarvelon1
inline constexpr MessageNumber kNoResourceSelected = 659;    // report line: a command run over an empty list
inline constexpr MessageNumber kStopButton = 660;            // the stop button while a scan runs
// Update page (and kvupdate, which prints its lines). "%1" and "%2" stand for
// a name or number filled in when the line is shown.
inline constexpr MessageNumber kUpdateTitle = 590;              // Label8
inline constexpr MessageNumber kUpdateStatus = 591;             // Label9
inline constexpr MessageNumber kUpdateKilobytes = 592;          // Label16
inline constexpr MessageNumber kUpdateConnect = 593;            // ConnectBTN
inline constexpr MessageNumber kUpdateClose = 594;              // Closebtn
inline constexpr MessageNumber kUpdateConnected = 595;          // ftpConnection
inline constexpr MessageNumber kUpdateDisconnected = 596;       // ftpConnection
inline constexpr MessageNumber kUpdateConnectionFailure = 597;  // memo6 lines from here on
inline constexpr MessageNumber kUpdateSupportNotFound = 598;
inline constexpr MessageNumber kUpdateStopped = 599;
inline constexpr MessageNumber kUpdateArchiveNotFound = 600;
inline constexpr MessageNumber kUpdatePackageError = 601;       // error box text
inline constexpr MessageNumber kUpdateSuccess = 603;
inline constexpr MessageNumber kUpdateSupportCannotOpen = 604;
inline constexpr MessageNumber kUpdateSupportTooShort = 605;
inline constexpr MessageNumber kUpdateSupportTooLong = 606;
inline constexpr MessageNumber kUpdateSupportBadSignature = 607;
inline constexpr MessageNumber kUpdateSupportBadSize = 608;
inline constexpr MessageNumber kUpdateNotNewer = 609;           // %1 offered serial, %2 installed serial
inline constexpr MessageNumber kUpdateTimedOut = 610;           // %1 seconds
inline constexpr MessageNumber kUpdateFolderNotWritable = 611;  // %1 program folder
inline constexpr MessageNumber kUpdateAnotherRun = 612;
inline constexpr MessageNumber kUpdateSerialNotRecorded = 613;  // %1 file
inline constexpr MessageNumber kUpdateSerialUnreadable = 614;   // %1 file
inline constexpr MessageNumber kUpdateMemberOk = 615;           // %1 member name
inline constexpr MessageNumber kUpdateMemberError = 616;        // %1 member name, %2 one reason below
inline constexpr MessageNumber kUpdateReasonNoData = 617;
inline constexpr MessageNumber kUpdateReasonBadData = 618;
inline constexpr MessageNumber kUpdateReasonNoMemory = 619;
inline constexpr MessageNumber kUpdateReasonTruncated = 620;
inline constexpr MessageNumber kUpdateReasonTooLarge = 621;
inline constexpr MessageNumber kUpdateReasonNotWritten = 622;
inline constexpr MessageNumber kUpdateReasonOutside = 623;
inline constexpr MessageNumber kUpdateReasonNoTempFile = 624;
inline constexpr MessageNumber kUpdateReasonNotReplaced = 625;
inline constexpr MessageNumber kUpdateReasonBadCrc = 626;
inline constexpr MessageNumber kUpdateReasonBadSize = 627;
inline constexpr MessageNumber kUpdateReasonBadArchive = 628;
inline constexpr MessageNumber kUpdateFolderNotLocked = 629;    // %1 program folder

// Every file scanned, whatever its extension: the Options menu's item.
inline constexpr MessageNumber kMenuScanAllFiles = 700;         // ControllaTuttiFile1
inline constexpr MessageNumber kHintScanAllFiles = 701;         // ControllaTuttiFile1

// The signatures in use, on the Viruslist page and in the About box.
inline constexpr MessageNumber kSignaturesShipped = 702;        // %1 count, %2 program folder
inline constexpr MessageNumber kSignaturesImported = 703;       // %1 total, %2 file, %3 section, %4 body, %5 allowed
inline constexpr MessageNumber kSignaturesImportedSet = 704;    // %1 file, %2 import date
inline constexpr MessageNumber kSignaturesImportedFrom = 705;   // %1 the databases imported
inline constexpr MessageNumber kSignaturesNoImportedSet = 706;  // %1 the files looked for
inline constexpr MessageNumber kSignaturesSetUnusable = 707;    // %1 file, %2 reason
inline constexpr MessageNumber kSignaturesShippedUnknown = 708; // %1 program folder

// What a container other than ZIP left unscanned (libarchive's words follow).
inline constexpr MessageNumber kNotScannedCannotDecode = 710;
inline constexpr MessageNumber kNotScannedDamagedArchive = 711;

// The system's resident scanner (kvresident), in the window's status bar and
// beside the installer's check box.
inline constexpr MessageNumber kResidentRunning = 730;
inline constexpr MessageNumber kResidentStopped = 731;       // with how to start it
inline constexpr MessageNumber kResidentNotInstalled = 732;
// Its latest findings, asked for from the Report page.
inline constexpr MessageNumber kResidentFindingsButton = 733;  // also the caption of their window
inline constexpr MessageNumber kResidentFindingsLatest = 734;
inline constexpr MessageNumber kResidentFindingsNone = 735;
inline constexpr MessageNumber kResidentFindingsNotRunning = 736;

// Paths named when the window is started, and the upgrade before a scheduled scan.
inline constexpr MessageNumber kNotScannedNoSuchEntry = 770;    // report line of a path that is not there
inline constexpr MessageNumber kScheduleUpdateFirst = 771;      // the scheduler dialog's check box
inline constexpr MessageNumber kHintScheduleUpdateFirst = 772;  // its hint

// Every number above, once, in ascending order.
inline constexpr std::array kMessageNumbersInUse = std::to_array<MessageNumber>({
    kOk, kCancel,
    kSetupInfoFirst, kHintStartScan, kHintStopOrExit, kHintCurrentFolder, kHintDriveList,
    kHintFolderTree, kHintAddFolder, kHintRemoveResources, kHintAddFile, kHintPathEditor,
    kVersion,
    kMenuFile, kMenuStartScan, kMenuStopScan, kMenuShowSetup, kMenuExit, kMenuReport,
    kMenuShowReport, kMenuSaveReport, kMenuViewLogFile, kMenuEnlargeWindow, kMenuPrint,
    kMenuShowPanel, kMenuActivateTimer, kMenuInternetMode, kMenuOptions, kMenuCheckZipFiles,
    kMenuHelp, kMenuContents, kMenuAbout,
    kResourcesToCheck, kScanButton, kExitButton, kSetupOptions,
    kVirusListLabel, kAddFolderButton, kRemoveResourcesButton, kAddFileButton, kUseTimerLabel,
    kSchedulerCaption, kSchedulerDay, kSunday, 151, 152, 153, 154, 155, kSaturday, kEveryDay,
    kSchedulerHour, kSchedulerMinutes, kPathEditorCaption, kPathEditorLabel,
    kEnlargedReportCaption, kActionListLabel, kActionCopy, kActionMove, kActionDelete,
    kActionRename, kActionClean, kDestinationFolderLabel,
    kStatusCopied, kStatusMoved, kStatusDeleted, kStatusRenamed, kStatusCleaned,
    kStatusCleanFailed, kReportCheckTime, kReportChecking, kStatusInfected,
    kSummaryFilesSeen, kSummaryFilesScanned, kSummaryArchivesOpened, kSummaryInfectedFound,
    kTotalsTitle,
    kQuestionCaption, kVirusListMissing, kInternetModeLabel, kDownloadFoldersLabel,
    kAddDownloadFolder, kRemoveDownloadFolders, kMenuCheckSubfolders,
    kStatusInfectedArchive, kTipFindings, kTipScanRunning, kRequestRunNoEntries,
    kLastCheckFormat, kHintResourceList, kHintInternetMode, kHintCheckArchives,
    kHintCheckSubfolders, kHintSchedule, kHintSaveReport, kHintViewLogFile,
    kHintEnlargeReport, kHintPrint, kCurrentFolderLabel, kQuestionText, kStatusAutoMacro,
    kSchedulerMonth, kJanuary, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, kDecember,
    kEveryMonth, kSplashText, kHintInternetToggle, kHintAddDownloadFolder,
    kHintRemoveDownloadFolders,
    kTabSetup, kTabReport, kTabInternet, kTabVirusList, kTabUpdate,
    kSetupCannotCreateFolder, kSetupNotEnoughSpace, kSetupSubtitle, kSetupSpaceRequired,
    kSetupSpaceFree, kSetupOptionsHeading, kSetupResidentDriver, kSetupWelcome,
    kSetupInstructions, kSetupResidentDriverNote, kSetupCopyingNote, kSetupDestinationFolder,
    kSetupLanguage, kSetupChooseFolder, kSetupInstall,
    kLogNotWritten, kFileNotWritten, kFileNotRead, kNotAWholeNumber, kReportNotPrinted,
    kManualNotOpened,
    kNotScannedCannotOpen, kNotEnteredCannotOpen, kNotEnteredTooDeep, kNotEnteredMountedAgain,
    kWalkEndedFolderMoved, kNotScannedNotARegularFile, kNotScannedCopyNotWritten,
    kScannedInPartMemberLimit, kScannedInPartDamagedData, kNotScannedFileBudget,
    kNotScannedUnsupportedMethod, kNotScannedEncrypted, kNotScannedHeaderMismatch,
    kArchiveCountMismatch, kNotScannedTooManyMembers, kNotScannedDamagedDirectory,
    kNotScannedNestedTooDeep, kNotScannedDatabaseNotLoaded, kScannedInPartNoMemory,
    kStatusTo, kDeleteQuestion, kStatusActionFailed,
    kListNotRead, kListLinesTooLong, kTempFolderNotUsed,
    kUpdateTitle, kUpdateStatus, kUpdateKilobytes, kUpdateConnect, kUpdateClose, kUpdateConnected,
    kUpdateDisconnected, kUpdateConnectionFailure, kUpdateSupportNotFound, kUpdateStopped,
    kUpdateArchiveNotFound, kUpdatePackageError, kUpdateSuccess,
    kUpdateSupportCannotOpen, kUpdateSupportTooShort, kUpdateSupportTooLong, kUpdateSupportBadSignature,
    kUpdateSupportBadSize, kUpdateNotNewer, kUpdateTimedOut, kUpdateFolderNotWritable, kUpdateAnotherRun,
    kUpdateSerialNotRecorded, kUpdateSerialUnreadable, kUpdateMemberOk, kUpdateMemberError,
    kUpdateReasonNoData, kUpdateReasonBadData, kUpdateReasonNoMemory, kUpdateReasonTruncated,
    kUpdateReasonTooLarge, kUpdateReasonNotWritten, kUpdateReasonOutside, kUpdateReasonNoTempFile,
    kUpdateReasonNotReplaced, kUpdateReasonBadCrc, kUpdateReasonBadSize, kUpdateReasonBadArchive,
    kUpdateFolderNotLocked,
    kSetupCopying, kSetupBack, kSetupDisketteCaption, kSetupErrorCaption, kSetupCannotWrite,
    kTrayShow, kTrayHide, kTrayStartScan, kTrayClose, kNoResourceSelected, kStopButton,
    kMenuScanAllFiles, kHintScanAllFiles,
    kSignaturesShipped, kSignaturesImported, kSignaturesImportedSet, kSignaturesImportedFrom,
    kSignaturesNoImportedSet, kSignaturesSetUnusable, kSignaturesShippedUnknown,
    kNotScannedCannotDecode, kNotScannedDamagedArchive,
    kResidentRunning, kResidentStopped, kResidentNotInstalled,
    kResidentFindingsButton, kResidentFindingsLatest, kResidentFindingsNone, kResidentFindingsNotRunning,
    kNotScannedNoSuchEntry, kScheduleUpdateFirst, kHintScheduleUpdateFirst,
});

static_assert(std::ranges::adjacent_find(kMessageNumbersInUse, std::ranges::greater_equal{}) ==
                  kMessageNumbersInUse.end(),
              "kMessageNumbersInUse must be ascending with no number twice");

}  // namespace kv::msg
