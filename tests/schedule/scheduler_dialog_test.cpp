// The scheduler dialog TForm2 and the schedule toggle's use of it. Dialogs are
// never left waiting for a click: the tests call the handlers, or answer the
// dialog through the scripted dialogs.

#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/message_numbers.h"
#include "ui/scheduledialog/scheduler_dialog.h"
#include "ui/scheduledialog/up_down.h"
#include "tests/support/gui/gui_test.h"

namespace kv {
namespace {

// The services record every picture asked for and every error shown, and give each catalogue text
// as "m" plus its number, so a test can see which message each label or error came from.
class SchedulerDialogTest : public test::GuiTest {
 protected:
  SchedulerDialogServices Services(int colourDepth = 32) {
    SchedulerDialogServices services;
    services.SettingsFile = SettingsFile();
    services.MessageText = [](MessageNumber number) { return "m" + std::to_string(number); };
    services.ColourDepth = colourDepth;
    // Every picture is a 20 by 20 green pixmap; only the requested names matter to the tests.
    services.LoadPicture = [this](const QString& name) {
      picturesAsked.push_back(name);
      QPixmap picture(20, 20);
      picture.fill(Qt::green);
      return picture;
    };
    services.ShowError = [this](const std::string& text) { errors.push_back(text); };
    // The modal run comes from the scripted dialogs, so a dialog opened by ChooseScanSchedule is
    // answered by the handler given to dialogs.On.
    services.RunModal = dialogs.Modal();
    return services;
  }

  std::string SettingsFile() const { return folder / "KARVELON.INI"; }
  std::string Stored() const { return folder.Read("KARVELON.INI"); }

  std::vector<QString> picturesAsked;
  std::vector<std::string> errors;
};

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
  return items;
}

// The day list holds day numbers 1 to 31 at indices 0 to 30, then eight catalogue texts at indices
// 31 to 38, so kEveryDayItem (stored as 38) is the last, m157; the month list has 13 items, so
// kEveryMonthItem is index 12, m271. Both lists start with nothing chosen, hour "1" and minute
// "0".
TEST_F(SchedulerDialogTest, CreationFillsTheListsAndTextsFromTheCatalogue) {
  TForm2 dialog(Services());
  QStringList days;
  for (int day = 1; day <= 31; ++day) days << QString::number(day);
  days << "m150" << "m151" << "m152" << "m153" << "m154" << "m155" << "m156" << "m157";
  EXPECT_EQ(Items(*dialog.ComboBox1()), days);
  EXPECT_EQ(Items(*dialog.ComboBox2()), (QStringList{"m259", "m260", "m261", "m262", "m263", "m264", "m265", "m266",
                                                      "m267", "m268", "m269", "m270", "m271"}));
  EXPECT_EQ(dialog.ComboBox1()->currentIndex(), -1);
  EXPECT_EQ(dialog.ComboBox2()->currentIndex(), -1);

  EXPECT_EQ(dialog.windowTitle(), "m148");
  const std::pair<const char*, QString> texts[] = {
      {"Label1", "m149"}, {"Label2", "m258"}, {"Label3", "m170"}, {"Label4", "m171"}, {"Label5", "Timer"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(dialog.findChild<QLabel*>(name)->text(), text) << name;
  EXPECT_EQ(dialog.findChild<QPushButton*>("Button1")->text(), "m2");
  EXPECT_EQ(dialog.findChild<QPushButton*>("Button2")->text(), "m1");
  EXPECT_EQ(dialog.Edit1()->text(), "1");
  EXPECT_EQ(dialog.Edit2()->text(), "0");
  EXPECT_EQ(dialog.size(), QSize(215, 246));
}

TEST_F(SchedulerDialogTest, BackgroundPictureOnlyWithSixteenBitsOrMore) {
  // At 16 bits or more the picture named "365" is loaded and shown; below that LoadPicture is
  // never called.
  const std::pair<int, bool> depths[] = {{32, true}, {16, true}, {8, false}, {4, false}};
  for (const auto& [depth, shown] : depths) {
    picturesAsked.clear();
    TForm2 dialog(Services(depth));
    EXPECT_EQ(!dialog.Image1()->pixmap().isNull(), shown) << depth;
    EXPECT_EQ(picturesAsked, shown ? std::vector<QString>{"365"} : std::vector<QString>{}) << depth;
  }
}

TEST_F(SchedulerDialogTest, EveryDayBringsEveryMonthOnlyWhenNoMonthIsChosen) {
  struct Case {
    int monthBefore;
    int dayChosen;
    int monthAfter;
  };
  // Only the every-day item changes the month, and only from nothing chosen to every month; a
  // month already chosen, here index 3, stays.
  const Case cases[] = {
      {kNothingChosen, kEveryDayItem, kEveryMonthItem},
      {3, kEveryDayItem, 3},
      {kNothingChosen, 5, kNothingChosen},
      {kNothingChosen, 31, kNothingChosen},
  };
  for (const Case& c : cases) {
    TForm2 dialog(Services());
    dialog.ComboBox2()->setCurrentIndex(c.monthBefore);
    dialog.ComboBox1()->setCurrentIndex(c.dayChosen);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a click would
    // emit it.
    emit dialog.ComboBox1()->activated(c.dayChosen);  // as the user's click
    EXPECT_EQ(dialog.ComboBox2()->currentIndex(), c.monthAfter) << c.monthBefore << " " << c.dayChosen;
  }
}

TEST_F(SchedulerDialogTest, UpDownsStepAndWrapWithinTheirRanges) {
  struct Case {
    bool hour;
    const char* typed;
    bool up;
    const char* after;
  };
  // Hours run 1 to 24 and minutes 0 to 59, each wrapping at both ends. The arrows start at
  // position 1 for the hour, so "99" up gives 2 and "abc" down wraps to 24.
  const Case cases[] = {
      {true, "1", true, "2"},    {true, "24", true, "1"},  {true, "1", false, "24"},
      {false, "59", true, "0"},  {false, "0", false, "59"}, {false, "30", false, "29"},
      // A field that holds no number in range steps from the last position.
      {true, "99", true, "2"},   {true, "abc", false, "24"},
  };
  for (const Case& c : cases) {
    TForm2 dialog(Services());
    QLineEdit& field = c.hour ? *dialog.Edit1() : *dialog.Edit2();
    UpDown& arrows = c.hour ? *dialog.UpDown1() : *dialog.UpDown2();
    field.setText(c.typed);
    c.up ? arrows.StepUp() : arrows.StepDown();
    EXPECT_EQ(field.text(), c.after) << c.typed << (c.up ? " up" : " down");
  }

  // Up and Down keys in the field move it as the arrows do, including the wrap from 24 to 1 and
  // back.
  TForm2 dialog(Services());
  dialog.Edit1()->setText("24");
  QTest::keyClick(dialog.Edit1(), Qt::Key_Up);
  EXPECT_EQ(dialog.Edit1()->text(), "1") << "the arrow keys in the field step as the arrows";
  QTest::keyClick(dialog.Edit1(), Qt::Key_Down);
  EXPECT_EQ(dialog.Edit1()->text(), "24");
}

TEST_F(SchedulerDialogTest, OkStoresTheChoiceAndEndsWithTheOkResult) {
  struct Case {
    int day;
    int month;
    const char* hour;
    const char* minute;
    const char* stored;
  };
  // The list indices are stored as they are, -1 for nothing chosen; " 7 " is stored as 7, so
  // spaces around the number are accepted, and minute 99 is stored without a range check.
  const Case cases[] = {
      {kEveryDayItem, kEveryMonthItem, "10", "30", "[Timer]\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n"},
      {kNothingChosen, kNothingChosen, "24", "0", "[Timer]\r\nDay=-1\r\nMonth=-1\r\nHour=24\r\nMin=0\r\n"},
      {33, 0, " 7 ", "99", "[Timer]\r\nDay=33\r\nMonth=0\r\nHour=7\r\nMin=99\r\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a new folder, so the file starts absent and holds only the keys the dialog
    // writes; &c - cases is the case's index.
    const std::string fresh = folder.MakeFolder("case" + std::to_string(&c - cases));
    SchedulerDialogServices services = Services();
    services.SettingsFile = fresh + "KARVELON.INI";
    TForm2 dialog(services);
    dialog.ComboBox1()->setCurrentIndex(c.day);
    dialog.ComboBox2()->setCurrentIndex(c.month);
    dialog.Edit1()->setText(c.hour);
    dialog.Edit2()->setText(c.minute);
    dialog.Button2Click();
    EXPECT_EQ(dialog.result(), kModalOk);
    EXPECT_EQ(test::ReadFile(fresh + "KARVELON.INI"), c.stored) << c.hour << ":" << c.minute;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SchedulerDialogTest, UpdateFirstIsOffAtFirstAndShowsAndStoresItsState) {
  folder.Write("KARVELON.INI", "[Timer]\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n");
  bool before = false;
  // First pass: the stored schedule has no Update key, so the box starts unchecked and OK stores
  // it on. Second pass: the reloaded schedule shows it checked, and unchecking then OK leaves
  // Update=0.
  for (const bool on : {true, false}) {
    ScanSchedule stored;
    LoadScanSchedule(stored, ProfileFile(folder / "KARVELON.INI"));
    TForm2 dialog(Services());
    dialog.Preset(stored);
    EXPECT_EQ(dialog.UpdateFirst()->isChecked(), before);
    EXPECT_FALSE(dialog.UpdateFirst()->text().isEmpty());
    dialog.UpdateFirst()->setChecked(on);
    dialog.Button2Click();
    ASSERT_EQ(dialog.result(), kModalOk);
    before = on;
  }
  EXPECT_NE(folder.Read("KARVELON.INI").find("Update=0"), std::string::npos);
}

// Nothing is stored unless both numbers convert, so the stored schedule is
// never half new; the dialog stays open for the correction.
TEST_F(SchedulerDialogTest, OkWithATextThatIsNoNumberShowsTheErrorAndStoresNothing) {
  // Trailing letters, an empty text, a word, and a number too big for an int each count as not a
  // number.
  const std::pair<const char*, const char*> cases[] = {{"1x", "0"}, {"", "0"}, {"10", "half"}, {"99999999999", "0"}};
  const std::string before = "[Timer]\r\nDay=4\r\nMonth=5\r\nHour=6\r\nMin=7\r\n";
  for (const auto& [hour, minute] : cases) {
    folder.Write("KARVELON.INI", before);
    errors.clear();
    TForm2 dialog(Services());
    dialog.ComboBox1()->setCurrentIndex(kEveryDayItem);
    dialog.Edit1()->setText(hour);
    dialog.Edit2()->setText(minute);
    dialog.Button2Click();
    ASSERT_EQ(errors.size(), 1u) << hour << ":" << minute;
    // Only the "10" case has a valid hour, so there the minute is the text in the error; otherwise
    // the hour is.
    const std::string wrong = std::string(hour) == "10" ? minute : hour;
    EXPECT_EQ(errors[0], "'" + wrong + "' m453") << "the text in quotes, then the catalogue's reason";
    EXPECT_EQ(dialog.result(), 0) << "the dialog has not ended";
    EXPECT_EQ(Stored(), before);
  }
}

// The settings file lies in a folder that does not exist, so writing fails after both numbers
// converted.
TEST_F(SchedulerDialogTest, OkWithASettingsFileThatCannotBeWrittenShowsTheError) {
  SchedulerDialogServices services = Services();
  services.SettingsFile = folder / "missing/KARVELON.INI";
  TForm2 dialog(services);
  dialog.Button2Click();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("missing/KARVELON.INI"), std::string::npos) << errors[0];
  // The message starts with catalogue text 451 and a line break, and also names the path.
  EXPECT_EQ(errors[0].rfind("m451\n", 0), 0u) << "the catalogue text comes first";
  EXPECT_EQ(dialog.result(), 0);
}

// Button1 is Cancel and Escape in a field also cancels; neither writes the file, even after a day
// was chosen.
TEST_F(SchedulerDialogTest, CancelAndEscapeStoreNothing) {
  folder.Write("KARVELON.INI", "[Timer]\r\nDay=4\r\n");
  {
    TForm2 dialog(Services());
    dialog.ComboBox1()->setCurrentIndex(7);
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), kModalCancel);
  }
  {
    TForm2 dialog(Services());
    dialog.show();
    QTest::keyClick(dialog.Edit1(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), kModalCancel);
  }
  EXPECT_EQ(Stored(), "[Timer]\r\nDay=4\r\n");
}

// Return in a field ends the dialog as OK; with no list item chosen the stored day and month are
// -1 and the hour is the initial 1.
TEST_F(SchedulerDialogTest, EnterInAFieldIsOk) {
  TForm2 dialog(Services());
  dialog.show();
  dialog.Edit2()->setText("45");
  QTest::keyClick(dialog.Edit2(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), kModalOk);
  EXPECT_EQ(Stored(), "[Timer]\r\nDay=-1\r\nMonth=-1\r\nHour=1\r\nMin=45\r\n");
}

// The schedule toggle going down: the dialog shows what is stored, and only
// OK stores and takes the new schedule.
TEST_F(SchedulerDialogTest, ChoosingAScheduleShowsTheStoredOneAndTakesItOnOk) {
  // The stored file has no Min key; the dialog must show the stored day and month as list indices
  // and the missing minute as 1.
  folder.Write("KARVELON.INI", "[Timer]\r\nDay=31\r\nMonth=2\r\nHour=9\r\n");
  dialogs.On("Form2", [](QDialog& shown) {
    auto& dialog = static_cast<TForm2&>(shown);
    EXPECT_EQ(dialog.ComboBox1()->currentIndex(), 31);
    EXPECT_EQ(dialog.ComboBox2()->currentIndex(), 2);
    EXPECT_EQ(dialog.Edit1()->text(), "9");
    EXPECT_EQ(dialog.Edit2()->text(), "1") << "a missing minute reads as 1";
    dialog.ComboBox1()->setCurrentIndex(kEveryDayItem);
    dialog.Edit2()->setText("15");
    dialog.Button2Click();
    return dialog.result();
  });
  // Fired starts set; a schedule taken on OK clears it, and ChooseScanSchedule returns true.
  ScanSchedule schedule{0, 0, 0, 0, true};
  EXPECT_TRUE(ChooseScanSchedule(Services(), schedule));
  EXPECT_EQ(schedule.Day, kEveryDayItem);
  EXPECT_EQ(schedule.Month, 2);
  EXPECT_EQ(schedule.Hour, 9);
  EXPECT_EQ(schedule.Minute, 15);
  EXPECT_FALSE(schedule.Fired);
}

TEST_F(SchedulerDialogTest, CancelLeavesTheScheduleAndTheStoredOneAsTheyWere) {
  // Day 99 and month -7 lie outside both lists, so neither list has a choice shown.
  const std::string before = "[Timer]\r\nDay=99\r\nMonth=-7\r\nHour=9\r\nMin=5\r\n";
  folder.Write("KARVELON.INI", before);
  dialogs.On("Form2", [](QDialog& shown) {
    auto& dialog = static_cast<TForm2&>(shown);
    EXPECT_EQ(dialog.ComboBox1()->currentIndex(), -1) << "a stored item outside the list chooses nothing";
    EXPECT_EQ(dialog.ComboBox2()->currentIndex(), -1);
    dialog.ComboBox1()->setCurrentIndex(3);
    dialog.Button1Click();
    return dialog.result();
  });
  // On Cancel ChooseScanSchedule returns false and leaves every field, Fired included, and the
  // file as they were.
  ScanSchedule schedule{1, 2, 3, 4, true};
  EXPECT_FALSE(ChooseScanSchedule(Services(), schedule));
  EXPECT_EQ(schedule.Day, 1);
  EXPECT_EQ(schedule.Month, 2);
  EXPECT_EQ(schedule.Hour, 3);
  EXPECT_EQ(schedule.Minute, 4);
  EXPECT_TRUE(schedule.Fired);
  EXPECT_EQ(Stored(), before);
}

}  // namespace
}  // namespace kv
