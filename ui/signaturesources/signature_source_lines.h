#pragma once
// The lines that tell the user which signatures are in use and where they
// come from, in the catalogue's language: the shipped ones, then the imported
// set (its counts, file, import date and databases) or why there is none.

#include <QStringList>

#include "catalogue/message_catalogue.h"
#include "ui/signaturesources/signature_sources.h"

namespace kv {

QStringList SignatureSourceLines(const SignatureSources& sources, const MessageCatalogue& catalogue);

}  // namespace kv
