// The mail options of quorvel-server's command line.

#include <gtest/gtest.h>

#include "server/command_line.h"

namespace qc::server {
namespace {

CommandLine Parse(const QStringList& args) {
    return ParseCommandLine(QStringList{"quorvel-server"} + args);
}

TEST(MailCommandLine, ARelayWithItsSenderIsRead) {
    CommandLine c = Parse({"--smtp", "smtp://mail.example.org:587", "--mail-from",
                           "chess@example.org", "--smtp-user", "chess", "--mail-retry=60",
                           "--web-url", "https://chess.example.org/club"});
    ASSERT_EQ(c.action, CommandLine::Action::Serve) << c.text.toStdString();
    EXPECT_EQ(c.smtp, QString("smtp://mail.example.org:587"));
    EXPECT_EQ(c.mailFrom, "chess@example.org");
    EXPECT_EQ(c.smtpUser, "chess");
    EXPECT_EQ(c.mailRetry, 60);
    EXPECT_EQ(c.webUrl, QString("https://chess.example.org/club/"));

    CommandLine none = Parse({});
    EXPECT_FALSE(none.smtp);
    EXPECT_FALSE(none.webUrl);
    EXPECT_EQ(none.mailRetry, 30);
    EXPECT_EQ(Parse({"--smtp", "smtps://[::1]:465", "--mail-from", "a@example.org"}).action,
              CommandLine::Action::Serve);
}

TEST(MailCommandLine, WrongMailOptionsAreRefusedWithOneLine) {
    const std::pair<QStringList, const char*> cases[] = {
        {{"--smtp", "http://mail.example.org", "--mail-from", "a@example.org"},
         "invalid mail relay 'http://mail.example.org' (smtp://HOST:PORT or smtps://HOST:PORT)"},
        {{"--smtp", "smtp://", "--mail-from", "a@example.org"},
         "invalid mail relay 'smtp://' (smtp://HOST:PORT or smtps://HOST:PORT)"},
        {{"--smtp", "smtp://u:secret@mail.example.org", "--mail-from", "a@example.org"},
         "the mail relay's URL takes no user; use --smtp-user and QUORVEL_SMTP_PASSWORD"},
        {{"--smtp", "smtp://mail.example.org"}, "'--smtp' needs '--mail-from'"},
        {{"--smtp", "smtp://mail.example.org", "--mail-from", "a@example.org\r\nBcc: b@x.org"},
         "invalid sender address 'a@example.org??Bcc: b@x.org' (a plain address: "
         "name@example.org)"},
        {{"--mail-from", "a@example.org"}, "'--mail-from' needs '--smtp'"},
        {{"--smtp-user", "chess"}, "'--smtp-user' needs '--smtp'"},
        {{"--smtp", "smtp://m.example.org", "--mail-from", "a@example.org", "--mail-retry", "0"},
         "invalid mail retry '0' (1 to 3600 seconds)"},
        {{"--web-url", "ftp://chess.example.org/"},
         "invalid web address 'ftp://chess.example.org/' (http://HOST/ or https://HOST/PATH/)"},
        {{"--web-url", "http://chess.example.org/?a=b"},
         "invalid web address 'http://chess.example.org/?a=b' (http://HOST/ or "
         "https://HOST/PATH/)"},
    };
    for (const auto& [args, error] : cases) {
        CommandLine c = Parse(args);
        EXPECT_EQ(c.action, CommandLine::Action::Error) << args.join(' ').toStdString();
        EXPECT_EQ(c.text.toStdString(), error);
    }
}

}  // namespace
}  // namespace qc::server
