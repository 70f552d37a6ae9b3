#pragma once
// The lines that tell the user which signatures are in use and where they
// come from, in the catalogue's language: the shipped ones, then the imported
// set (its counts, file, import date and the databases it was made from), or
// the files looked for when there is none, or why the one found cannot be
// used (the loader's reason, in English).

#include <QStringList>

#include "catalogue/message_catalogue.h"
#include "scan/imported/signature_description.h"

namespace kv {

QStringList SignatureSourceLines(const SignatureDescription& description, const MessageCatalogue& catalogue);

}  // namespace kv
