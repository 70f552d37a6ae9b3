#pragma once
// The installer's message boxes run through this class, so that tests can
// answer them by their object names without a click.

class QDialog;

namespace kv {

class SetupDialogs {
 public:
  virtual ~SetupDialogs() = default;
  // Shows `dialog` modally and returns its result.
  virtual int RunModal(QDialog& dialog);
};

}  // namespace kv
