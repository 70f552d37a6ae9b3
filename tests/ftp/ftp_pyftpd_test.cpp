// FtpSession against a real server, Debian's pyftpdlib, in active and
// passive mode.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/ftp/servers/pyftpd_server.h"
#include "tests/support/files/scratch_folder.h"
#include "update/ftp/ftp_session.h"

namespace kv {
namespace {

using test::PyFtpdServer;
using test::ScratchFolder;

class FtpAgainstPyftpd : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { server_ = new PyFtpdServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  bool Connect() {
    // The parameter picks the data-connection mode: false runs as Active and true as Passive, as
    // the instantiation below names them.
    session_.Passive = GetParam();
    session_.Port = server_->Port();
    session_.OnReplyLine = [this] {
      std::string line;
      if (session_.FtpLastReplyLine(line, 255)) replyLines_.push_back(line);
    };
    return session_.FtpConnect("127.0.0.1", PyFtpdServer::kUser, PyFtpdServer::kPassword);
  }

  static PyFtpdServer* server_;
  FtpSession session_;
  std::vector<std::string> replyLines_;
};

PyFtpdServer* FtpAgainstPyftpd::server_ = nullptr;

TEST_P(FtpAgainstPyftpd, ListsFetchesAndStaysInStepWithItsReplies) {
  std::string bytes;
  // 70000 varied bytes, so a lost, doubled or reordered block changes the file; their sum of
  // unsigned byte values is at most 70000 × 255 = 17,850,000, which fits in 32 bits.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 31) ^ (i >> 8));
  std::uint32_t sum = 0;
  for (const char c : bytes) sum += static_cast<std::uint8_t>(c);
  test::WriteFile(server_->Root() / "payload.bin", bytes);
  ScratchFolder local;

  ASSERT_TRUE(Connect()) << server_->Log();
  EXPECT_TRUE(session_.FtpCommand("CWD /"));

  // The data connection is prepared before LIST is sent and accepted after it, and the listing is
  // read to its end before FtpCloseData.
  ASSERT_TRUE(session_.FtpOpenData());
  EXPECT_TRUE(session_.FtpCommand("LIST"));
  session_.FtpAcceptData();
  std::vector<std::string> listing;
  std::string line;
  while (session_.FtpReadDataLine(line, 255)) listing.push_back(line);
  session_.FtpCloseData();
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_TRUE(listing[0].ends_with(" payload.bin")) << listing[0];

  // A refused download is expected to leave no local file behind.
  EXPECT_EQ(session_.Retrieve("missing.bin", (local.Path() / "missing.bin").string()), FtpFileResult::Refused);
  EXPECT_FALSE(std::filesystem::exists(local.Path() / "missing.bin"));
  EXPECT_EQ(session_.ReplyCode(), 550);

  EXPECT_EQ(session_.Retrieve("payload.bin", (local.Path() / "payload.bin").string()), FtpFileResult::Received);
  EXPECT_EQ(session_.ReplyCode(), 226);  // the completion reply
  EXPECT_EQ(test::ReadFile(local.Path() / "payload.bin"), bytes);
  EXPECT_EQ(session_.ReceivedByteSum(), sum);

  EXPECT_TRUE(session_.FtpCommand("QUIT"));
  EXPECT_EQ(session_.ReplyCode(), 221);
  session_.FtpDisconnect();
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpAgainstPyftpd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

}  // namespace
}  // namespace kv
