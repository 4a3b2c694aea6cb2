#include "ZELVAppCore.h"

#include "LoopbackListener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Crash helpers live outside the anonymous namespace and are never inlined, so
// that the crash report's stack trace names them.
__attribute__((noinline, no_sanitize("address", "undefined"))) void ZelvTestCrashByNullPointer() {
    int* volatile p = nullptr;
    *p = 42;
}

__attribute__((noinline)) void ZelvTestCrashByAbort() {
    std::abort();
}

__attribute__((noinline)) void ZelvTestCrashByRaise(int sig) {
    std::raise(sig);
    std::_Exit(0); // not reached when the signal kills
}

namespace {

// A tiny HTTP server on 127.0.0.1 that gives every connection one canned reply
// (or none at all) and counts connections, including any still waiting in the
// listen queue when it stops.
class HttpResponder : public LoopbackListener {
public:
    explicit HttpResponder(QByteArray reply, bool answer = true)
        : m_reply(std::move(reply)), m_answer(answer) {
        StartThread();
    }
    ~HttpResponder() override { Stop(); }

    // Stops serving and returns the number of connections made.
    int Stop() {
        if (StopThread()) {
            ::fcntl(ListenSocket(), F_SETFL, O_NONBLOCK);
            for (int c; (c = ::accept4(ListenSocket(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                ++m_connections;
                ::close(c);
            }
        }
        return m_connections;
    }
    std::vector<QByteArray> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    bool Serve(int c) override {
        const QByteArray request = ReadRequest(c);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        if (!m_answer)
            return true;
        SendAll(c, m_reply.constData(), m_reply.size());
        ::shutdown(c, SHUT_WR);
        ::close(c);
        return false;
    }

    QByteArray m_reply;
    bool m_answer;
    std::mutex m_mutex;
    std::vector<QByteArray> m_requests;
};

// A loopback port nobody listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

ZELVEnvironmentLookup EnvOf(std::map<QString, QString> values) {
    return [values](const QString& name) {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    };
}

const QString kProgram = QStringLiteral("Kelmar Lite");
const QString kBuild = QStringLiteral("Aug 14 2018");
constexpr time_t kTuesday = 1534237503; // Tuesday, 14 August 2018 09:05:03 UTC

// Every core made here has private profile and machine files, a fixed clock,
// and stays in its folder; the machine file always names a loopback upgrade
// host or switches the check off, so no test reaches any other address.
class AppCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile os(Path(QStringLiteral("os-release")));
        ASSERT_TRUE(os.open(QIODevice::WriteOnly));
        os.write("NAME=Test\nPRETTY_NAME=\"Test OS 7\"\n");
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    ZELVAppCoreSetup Setup() const {
        ZELVAppCoreSetup s;
        s.profileFile = Path(QStringLiteral("profile.ini"));
        s.machineFile = Path(QStringLiteral("machine.ini"));
        s.clock = &m_clock;
        s.changeToProgramFolder = false;
        s.installCrashHandler = false;
        s.osReleaseFile = Path(QStringLiteral("os-release"));
        return s;
    }
    void Machine(const QString& key, const QVariant& value) {
        QSettings m(Path(QStringLiteral("machine.ini")), QSettings::IniFormat);
        m.setValue(key, value);
        m.sync();
    }
    void NoUpdateCheck() { Machine(QStringLiteral("DisableUpdateCheck"), 1); }
    QVariant ProfileValue(const QString& key) const {
        QSettings p(Path(QStringLiteral("profile.ini")), QSettings::IniFormat);
        return p.value(key);
    }
    QString WriteFile(const QString& name, const QByteArray& content) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    static QString Uname(bool machine) {
        struct utsname u {};
        uname(&u);
        return QString::fromUtf8(machine ? u.machine : u.release);
    }

    QTemporaryDir m_dir;
    ZELVFixedClock m_clock{kTuesday};
};

// ---------------------------------------------------------------------------
// Run statistics and installation identity

TEST_F(AppCoreTest, FreshProfileGetsOneGuidAndCountsRuns) {
    NoUpdateCheck();
    QString firstGuid;
    {
        CZELVAppCore app(Setup());
        ASSERT_TRUE(app.InitBase(kProgram, kBuild, {}, EnvOf({})));
        EXPECT_EQ(app.RunCount(), 1);
        firstGuid = app.InstallationId();
    }
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
            .match(firstGuid)
            .hasMatch())
        << firstGuid.toStdString();
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/RunCount")).toInt(), 1);
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/GUID")).toString(), firstGuid);
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/LastRunTime")).toString(),
              QStringLiteral("Tuesday, August 14, 2018 - 09:05:03"));

    m_clock.Set(kTuesday + 4 * 86400 + 3600); // Saturday, a few hours later
    CZELVAppCore again(Setup());
    ASSERT_TRUE(again.InitBase(kProgram, kBuild, {}, EnvOf({})));
    EXPECT_EQ(again.RunCount(), 2);
    EXPECT_EQ(again.InstallationId(), firstGuid);
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/RunCount")).toInt(), 2);
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/GUID")).toString(), firstGuid);
    EXPECT_EQ(ProfileValue(QStringLiteral("Runtime/LastRunTime")).toString(),
              QStringLiteral("Saturday, August 18, 2018 - 10:05:03"));
}

TEST_F(AppCoreTest, DamagedRunCountStartsAgainAndStoredGuidIsKept) {
    NoUpdateCheck();
    {
        QSettings p(Path(QStringLiteral("profile.ini")), QSettings::IniFormat);
        p.setValue(QStringLiteral("Runtime/RunCount"), QStringLiteral("many"));
        p.setValue(QStringLiteral("Runtime/GUID"),
                   QStringLiteral("{0A1B2C3D-0000-0000-0000-00000000BEEF}"));
    }
    CZELVAppCore app(Setup());
    app.InitBase(kProgram, kBuild, {}, EnvOf({}));
    EXPECT_EQ(app.RunCount(), 1);
    EXPECT_EQ(app.InstallationId(), QStringLiteral("{0A1B2C3D-0000-0000-0000-00000000BEEF}"));
}

TEST_F(AppCoreTest, StartUpMakesTheProgramFolderCurrent) {
    NoUpdateCheck();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    ZELVAppCoreSetup s = Setup();
    s.changeToProgramFolder = true;
    CZELVAppCore app(s);
    app.InitBase(kProgram, kBuild, {}, EnvOf({}));
    const QString now = QDir::currentPath();
    QDir::setCurrent(before);
    EXPECT_EQ(QFileInfo(now).canonicalFilePath(),
              QFileInfo(CZELVAppCore::ProgramFolder()).canonicalFilePath());
    EXPECT_NE(QFileInfo(now).canonicalFilePath(), QFileInfo(m_dir.path()).canonicalFilePath());
}

// ---------------------------------------------------------------------------
// Default server

struct ServerRow {
    const char* name;
    const char* argument;      // first argument, nullptr = none
    const char* environment;   // ZELVDEFAULTSERVER, nullptr = unset
    const char* server;        // the parsed address as Display() shows it
    const char* errorMentions; // nullptr = no error
};

class DefaultServerTest : public AppCoreTest, public ::testing::WithParamInterface<ServerRow> {};

TEST_P(DefaultServerTest, ArgumentOrEnvironmentGivesTheServer) {
    const ServerRow& row = GetParam();
    NoUpdateCheck();
    std::map<QString, QString> env;
    if (row.environment)
        env[QStringLiteral("ZELVDEFAULTSERVER")] = QString::fromUtf8(row.environment);
    QStringList arguments;
    if (row.argument)
        arguments << QString::fromUtf8(row.argument);
    CZELVAppCore app(Setup());
    ASSERT_TRUE(app.InitBase(kProgram, kBuild, arguments, EnvOf(env)));
    EXPECT_EQ(app.DefaultServer().Display(), QString::fromUtf8(row.server));
    const std::string error = app.ServerAddressError().toStdString();
    if (row.errorMentions) {
        EXPECT_TRUE(app.ServerAddressError().contains(QString::fromUtf8(row.errorMentions)))
            << error;
        EXPECT_FALSE(app.ServerAddressError().contains(QStringLiteral("secret"))) << error;
    } else {
        EXPECT_TRUE(error.empty()) << error;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AppCore, DefaultServerTest, ::testing::Values(
    ServerRow{"FirstArgumentWins", "kelmar://ops:pw@vault1:6000", "kelmar://other:5000",
              "kelmar://ops@vault1:6000", nullptr},
    ServerRow{"EnvironmentWithoutArgument", nullptr, "kelmar://ops@vault2:7000",
              "kelmar://ops@vault2:7000", nullptr},
    ServerRow{"EmbeddedFileAddress", nullptr, "kelmar:///var/lib/kelmar/site.db",
              "kelmar:///var/lib/kelmar/site.db", nullptr},
    ServerRow{"NoAddressAnywhereIsEmbedded", nullptr, nullptr, "(embedded)", nullptr},
    ServerRow{"BadEnvironmentAddressIsReportedAndLeftEmpty", nullptr,
              "http://ops:topsecret@vault:1", "(embedded)", "ZELVDEFAULTSERVER"},
    ServerRow{"BadPortIsReportedWithoutThePassword", nullptr,
              "kelmar://ops:topsecret@vault:99999", "(embedded)", "ZELVDEFAULTSERVER"},
    ServerRow{"SlashInPasswordIsStillHidden", nullptr,
              "kelmar://ops:top/secret@vault:99999", "(embedded)", "ZELVDEFAULTSERVER"},
    ServerRow{"BadArgumentDoesNotFallBackToEnvironment", "kelmar://vault:0",
              "kelmar://good:5000", "(embedded)", "command line"}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Upgrade check

struct SwitchRow {
    const char* name;
    const char* value; // DisableUpdateCheck, nullptr = absent
    int connections;
};

class UpdateSwitchTest : public AppCoreTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(UpdateSwitchTest, MachineSwitchDecidesWhetherTheHostIsAsked) {
    const SwitchRow& row = GetParam();
    HttpResponder responder(
        "HTTP/1.1 302 Found\r\nLocation: http://downloads.invalid/kelmar.deb\r\n"
        "Content-Length: 0\r\n\r\n");
    ASSERT_GT(responder.Port(), 0);
    Machine(QStringLiteral("UpgradeHost"), responder.Host());
    if (row.value)
        Machine(QStringLiteral("DisableUpdateCheck"), QString::fromUtf8(row.value));
    CZELVAppCore app(Setup());
    ASSERT_TRUE(app.InitBase(kProgram, kBuild, {}, EnvOf({})));
    EXPECT_EQ(responder.Stop(), row.connections);
    EXPECT_EQ(app.HasUpgrade(), row.connections > 0);
}

INSTANTIATE_TEST_SUITE_P(AppCore, UpdateSwitchTest,
                         ::testing::Values(SwitchRow{"OneMakesNoRequest", "1", 0},
                                           SwitchRow{"AnyNonZeroMakesNoRequest", "7", 0},
                                           SwitchRow{"ZeroChecks", "0", 1},
                                           SwitchRow{"AbsentChecks", nullptr, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ReplyRow {
    const char* name;
    const char* reply;
    const char* location;
};

class UpgradeReplyTest : public AppCoreTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(UpgradeReplyTest, OnlyA302KeepsItsLocation) {
    const ReplyRow& row = GetParam();
    HttpResponder responder{QByteArray(row.reply)};
    Machine(QStringLiteral("UpgradeHost"), responder.Host());
    CZELVAppCore app(Setup());
    app.CheckForUpgrade();
    EXPECT_EQ(responder.Stop(), 1);
    EXPECT_EQ(app.GetUpgradeLocation(), QString::fromUtf8(row.location));
    EXPECT_EQ(app.HasUpgrade(), *row.location != '\0');
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, UpgradeReplyTest,
    ::testing::Values(
        ReplyRow{"OkLeavesNoUpgrade", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1.2.3", ""},
        ReplyRow{"FoundSetsLocation",
                 "HTTP/1.1 302 Found\r\nLocation: http://downloads.invalid/kelmar-1.2.deb\r\n"
                 "Content-Length: 0\r\n\r\n",
                 "http://downloads.invalid/kelmar-1.2.deb"},
        ReplyRow{"FoundWithBodySetsLocation",
                 "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\nLocation: http://d.invalid/a b"
                 "\r\nContent-Length: 5\r\n\r\nmoved",
                 "http://d.invalid/a b"},
        ReplyRow{"HeaderNameInAnyCase",
                 "HTTP/1.1 302 Found\r\nlocation: http://d.invalid/x\r\nContent-Length: 0\r\n\r\n",
                 "http://d.invalid/x"},
        ReplyRow{"FoundWithoutLocation", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", ""},
        ReplyRow{"ContentLocationIsNotLocation",
                 "HTTP/1.1 302 Found\r\nContent-Location: http://d.invalid/x\r\n"
                 "Content-Length: 0\r\n\r\n",
                 ""},
        ReplyRow{"MovedPermanentlyIsIgnored",
                 "HTTP/1.1 301 Moved Permanently\r\nLocation: http://d.invalid/x\r\n"
                 "Content-Length: 0\r\n\r\n",
                 ""},
        ReplyRow{"ServerErrorIsSilent", "HTTP/1.1 500 Internal Server Error\r\n\r\n", ""},
        ReplyRow{"NotHttpIsSilent", "SSH-2.0-OpenSSH_9.2\r\n\r\n", ""},
        ReplyRow{"ClosedWithoutReplyIsSilent", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppCoreTest, UpgradeRequestIsOneGetWithTheAgentAndNoRedirectFollowed) {
    HttpResponder responder{QByteArray()};
    // The reply points back at the responder: following it would be a second connection.
    const QByteArray reply = "HTTP/1.1 302 Found\r\nLocation: http://" + responder.Host().toUtf8() +
                             "/next.cgi\r\nContent-Length: 0\r\n\r\n";
    HttpResponder redirecting(reply);
    Machine(QStringLiteral("UpgradeHost"), redirecting.Host());
    NoUpdateCheck();
    CZELVAppCore app(Setup());
    app.InitBase(kProgram, kBuild, {}, EnvOf({}));
    app.CheckForUpgrade();
    EXPECT_EQ(redirecting.Stop(), 1);
    EXPECT_EQ(responder.Stop(), 0);
    EXPECT_EQ(app.GetUpgradeLocation(), QStringLiteral("http://%1/next.cgi").arg(responder.Host()));

    const std::vector<QByteArray> requests = redirecting.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const QString request = QString::fromUtf8(requests.front());
    EXPECT_TRUE(request.startsWith(QStringLiteral("GET /version.cgi HTTP/1.1\r\n")))
        << requests.front().constData();
    const QString cpu =
        Uname(true) == QLatin1String("x86_64") ? QStringLiteral("x64") : Uname(true);
    const QString agent =
        QStringLiteral("User-Agent: Kelmar Lite/2018-08-14 (Test OS 7 build %1 %2)\r\n")
            .arg(Uname(false), cpu);
    EXPECT_TRUE(request.contains(agent)) << requests.front().constData();
}

TEST_F(AppCoreTest, UnreachableHostLeavesNoUpgrade) {
    Machine(QStringLiteral("UpgradeHost"), QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    CZELVAppCore app(Setup());
    ASSERT_TRUE(app.InitBase(kProgram, kBuild, {}, EnvOf({})));
    EXPECT_FALSE(app.HasUpgrade());
    EXPECT_TRUE(app.GetUpgradeLocation().isEmpty());
}

TEST_F(AppCoreTest, HostThatNeverAnswersIsGivenUpOn) {
    HttpResponder silent(QByteArray(), false);
    Machine(QStringLiteral("UpgradeHost"), silent.Host());
    CZELVAppCore app(Setup());
    app.CheckForUpgrade(); // returns only because of the time-outs
    EXPECT_EQ(silent.Stop(), 1);
    EXPECT_FALSE(app.HasUpgrade());
}

struct BuildDateRow {
    const char* name;
    const char* text;
    const char* formatted;
};

class BuildDateTest : public ::testing::TestWithParam<BuildDateRow> {};

TEST_P(BuildDateTest, CompilerDateBecomesIsoDate) {
    EXPECT_EQ(CZELVAppCore::FormatBuildDate(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().formatted));
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, BuildDateTest,
    ::testing::Values(BuildDateRow{"Plain", "Aug 14 2018", "2018-08-14"},
                      BuildDateRow{"SpacePaddedDay", "Feb  4 2020", "2020-02-04"},
                      BuildDateRow{"NoSuchDayUnchanged", "Feb 29 2018", "Feb 29 2018"},
                      BuildDateRow{"OtherFormUnchanged", "2018-08-14", "2018-08-14"},
                      BuildDateRow{"EmptyStaysEmpty", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Configuration loading

TEST_F(AppCoreTest, QuotedVariableReachesEnvironmentAndProfileWithoutQuotes) {
    qunsetenv("ZELVTEST_SITE");
    qunsetenv("ZELVTEST_PLAIN");
    qunsetenv("ZELVTEST_NUMBER");
    const QString cfg =
        WriteFile(QStringLiteral("ZELVDesk.cfg"), "options = { variables = {\n"
                                                  "  ZELVTEST_SITE = \"\\\"North Vault\\\"\";\n"
                                                  "  ZELVTEST_PLAIN = \"/srv/lists\";\n"
                                                  "  ZELVTEST_NUMBER = 5;\n"
                                                  "}; };\n");
    CZELVAppCore app(Setup());
    app.SetEnvironment(EnvOf({}));
    QString error;
    ASSERT_TRUE(app.LoadConfig(cfg, &error)) << error.toStdString();
    EXPECT_TRUE(app.IsConfigLoaded());
    EXPECT_EQ(qEnvironmentVariable("ZELVTEST_SITE"), QStringLiteral("North Vault"));
    EXPECT_EQ(qEnvironmentVariable("ZELVTEST_PLAIN"), QStringLiteral("/srv/lists"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZELVTEST_NUMBER"));
    EXPECT_EQ(ProfileValue(QStringLiteral("variables/ZELVTEST_SITE")).toString(),
              QStringLiteral("North Vault"));
    EXPECT_FALSE(ProfileValue(QStringLiteral("variables/ZELVTEST_NUMBER")).isValid());
    qunsetenv("ZELVTEST_SITE");
    qunsetenv("ZELVTEST_PLAIN");
}

TEST_F(AppCoreTest, ConfigFileNamedInEnvironmentWithQuotesIsUsed) {
    const QString cfg =
        WriteFile(QStringLiteral("other site.cfg"), "options = { disablespeech = true; };\n");
    CZELVAppCore app(Setup());
    app.SetEnvironment(
        EnvOf({{QStringLiteral("ZELVCONFIGFILE"), QLatin1Char('"') + cfg + QLatin1Char('"')}}));
    QString error;
    ASSERT_TRUE(app.LoadConfig(Path(QStringLiteral("absent.cfg")), &error)) << error.toStdString();
    EXPECT_EQ(app.Config().LookupBool(QStringLiteral("options/disablespeech")), true);

    CZELVAppCore plain(Setup());
    plain.SetEnvironment(EnvOf({{QStringLiteral("ZELVCONFIGFILE"), QString()}}));
    EXPECT_TRUE(plain.LoadConfig(cfg)); // empty variable: the caller's path counts
}

TEST_F(AppCoreTest, VariableStoreFollowsEveryConfigurationRead) {
    CZELVAppCore app(Setup());
    app.SetEnvironment(EnvOf({}));
    // Before any file: a store of its own that still works.
    ASSERT_TRUE(app.Variables().SetVariable("site", "%s", "North"));
    EXPECT_EQ(app.Variables().Expand(QStringLiteral("$site/logs")), QStringLiteral("North/logs"));

    const QString cfg = WriteFile(QStringLiteral("vars.cfg"),
                                  "variable = { lists = { value = \"/srv/lists\"; }; };\n");
    ASSERT_TRUE(app.LoadConfig(cfg));
    EXPECT_EQ(app.Variables().Expand(QStringLiteral("$lists.txt")),
              QStringLiteral("/srv/liststxt"));
    EXPECT_EQ(app.Variables().GetVariable(QStringLiteral("site")), std::nullopt);

    // A failed read leaves an empty configuration; the store is bound to it, not to freed settings.
    EXPECT_FALSE(app.LoadConfig(Path(QStringLiteral("absent.cfg"))));
    EXPECT_EQ(app.Variables().GetVariable(QStringLiteral("lists")), std::nullopt);
    ASSERT_TRUE(app.Variables().SetVariable("site", "%s", "South"));
    EXPECT_EQ(app.Variables().Expand(QStringLiteral("$site")), QStringLiteral("South"));
}

struct BadConfigRow {
    const char* name;
    enum Kind { Missing, Directory, SyntaxError, Garbage, Huge } kind;
    int line;
};

class BadConfigTest : public AppCoreTest, public ::testing::WithParamInterface<BadConfigRow> {};

TEST_P(BadConfigTest, MessageWithLineAndReasonAndDefaultsApply) {
    const BadConfigRow& row = GetParam();
    QString path = Path(QStringLiteral("ZELVDesk.cfg"));
    switch (row.kind) {
    case BadConfigRow::Missing:
        break;
    case BadConfigRow::Directory:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case BadConfigRow::SyntaxError:
        WriteFile(QStringLiteral("ZELVDesk.cfg"),
                  "options = {\n  disablespeech = true;\n  logfile = ;\n};\n");
        break;
    case BadConfigRow::Garbage: {
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(static_cast<char>((i * 7919) & 0xff));
        WriteFile(QStringLiteral("ZELVDesk.cfg"), junk);
        break;
    }
    case BadConfigRow::Huge:
        WriteFile(QStringLiteral("ZELVDesk.cfg"), QByteArray(10 * 1024 * 1024, '{'));
        break;
    }
    CZELVAppCore app(Setup());
    app.SetEnvironment(EnvOf({}));
    // A good file first, so that the failure is seen to clear what was loaded.
    ASSERT_TRUE(app.LoadConfig(WriteFile(
        QStringLiteral("good.cfg"), "options = { disablespeech = true; };\n"
                                    "notifications = { filters = ( { disable = true; } ); };\n")));
    QString error;
    EXPECT_FALSE(app.LoadConfig(path, &error));
    EXPECT_FALSE(app.IsConfigLoaded());
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Failed to read configuration file (%1): Line(").arg(path)))
        << error.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Line\\(\\d+\\) - Error\\(.+\\)$"))
                    .match(error)
                    .hasMatch())
        << error.toStdString();
    if (row.line > 0) {
        EXPECT_TRUE(error.contains(QStringLiteral("Line(%1)").arg(row.line)))
            << error.toStdString();
    }
    EXPECT_FALSE(app.Config().LookupBool(QStringLiteral("options/disablespeech")).has_value());
    EXPECT_FALSE(app.IsNotificationSilenced(QStringLiteral("Any"), {}, {}));
    EXPECT_STREQ(CZELVAppCore::kConfigErrorCaption, "Configuration Error");
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, BadConfigTest,
    ::testing::Values(BadConfigRow{"MissingFile", BadConfigRow::Missing, 0},
                      BadConfigRow{"DirectoryInItsPlace", BadConfigRow::Directory, 0},
                      BadConfigRow{"SyntaxErrorGivesItsLine", BadConfigRow::SyntaxError, 3},
                      BadConfigRow{"BinaryGarbage", BadConfigRow::Garbage, 0},
                      BadConfigRow{"TenMegabytes", BadConfigRow::Huge, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Included files and what may stand in their place. "@DIR@" in the texts is the
// test's folder; every file is made in it before the load.
struct IncludeRow {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> files; // name -> content
    const char* folder;                                    // made as a folder
    const char* fifo;                                      // made as a FIFO
    const char* sparse;                                    // made as an 80 MB file
    const char* message; // the whole message; empty: the file loads
    const char* logfile; // options/logfile when it loads
    bool speechOff;      // options/disablespeech when it loads
};

void PrintTo(const IncludeRow& row, std::ostream* os) {
    *os << row.name;
}

class ConfigIncludeTest : public AppCoreTest, public ::testing::WithParamInterface<IncludeRow> {
protected:
    // Loads on a thread of its own, so that a load stuck on a FIFO fails the test
    // instead of hanging the suite: after the wait the FIFO gets a writer that
    // leaves at once, which ends the reader's wait with an empty file.
    bool LoadBounded(CZELVAppCore& app, const QString& path, QString* error, const QString& fifo) {
        std::packaged_task<bool()> load([&] { return app.LoadConfig(path, error); });
        std::future<bool> loaded = load.get_future();
        std::thread loader(std::move(load));
        if (loaded.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the load did not end within 30 s";
            for (int i = 0; i < 100 && loaded.wait_for(std::chrono::milliseconds(100)) !=
                                           std::future_status::ready;
                 ++i) {
                const int fd = fifo.isEmpty() ? -1
                                              : ::open(QFile::encodeName(fifo).constData(),
                                                       O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            if (loaded.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                std::_Exit(1); // still stuck: end the program rather than wait for ever
        }
        loader.join();
        return loaded.get();
    }
};

TEST_P(ConfigIncludeTest, EndsAtOnceWithTheMessageOrTheSettings) {
    const IncludeRow& row = GetParam();
    const QString dir = m_dir.path();
    auto expand = [&](QByteArray text) { return text.replace("@DIR@", dir.toUtf8()); };
    for (const auto& [name, content] : row.files) {
        const QString path = Path(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        WriteFile(QString::fromUtf8(name), expand(content));
    }
    if (row.folder) {
        ASSERT_TRUE(QDir().mkpath(Path(QString::fromUtf8(row.folder))));
    }
    QString fifo;
    if (row.fifo) {
        fifo = Path(QString::fromUtf8(row.fifo));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    if (row.sparse) {
        QFile huge(Path(QString::fromUtf8(row.sparse)));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(80LL * 1024 * 1024));
    }

    CZELVAppCore app(Setup());
    app.SetEnvironment(EnvOf({}));
    const QString top = Path(QStringLiteral("ZELVDesk.cfg"));
    QString error;
    const bool loaded = LoadBounded(app, top, &error, fifo);
    const QString expected = QString::fromUtf8(expand(row.message));
    if (expected.isEmpty()) {
        ASSERT_TRUE(loaded) << error.toStdString();
        EXPECT_TRUE(app.IsConfigLoaded());
        EXPECT_EQ(app.Config().LookupString(QStringLiteral("options/logfile")).value_or(QString()),
                  QString::fromUtf8(row.logfile));
        EXPECT_EQ(app.Config().LookupBool(QStringLiteral("options/disablespeech")).value_or(false),
                  row.speechOff);
        return;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, expected);
    // Defaults: nothing of the file, nor of what it included before the problem.
    EXPECT_FALSE(app.IsConfigLoaded());
    EXPECT_FALSE(app.Config().LookupBool(QStringLiteral("options/disablespeech")).has_value());
    EXPECT_FALSE(app.Config().Lookup(QStringLiteral("options")).IsValid());
}

const QByteArray kBom("\xEF\xBB\xBF");

INSTANTIATE_TEST_SUITE_P(
    AppCore, ConfigIncludeTest,
    ::testing::Values(
        IncludeRow{
            "IncludedFolder",
            {{"ZELVDesk.cfg", "options = { disablespeech = true; };\n@include \"@DIR@/rules\"\n"}},
            "rules",
            nullptr,
            nullptr,
            "Failed to read configuration file (@DIR@/ZELVDesk.cfg): Line(2) - "
            "Error(cannot include @DIR@/rules: is a directory)",
            "",
            false},
        IncludeRow{"IncludedFifo",
                   {{"ZELVDesk.cfg",
                     "options = { disablespeech = true; };\n\n  @include \"@DIR@/pipe\"\n"}},
                   nullptr,
                   "pipe",
                   nullptr,
                   "Failed to read configuration file (@DIR@/ZELVDesk.cfg): Line(3) - "
                   "Error(cannot include @DIR@/pipe: not a regular file)",
                   "",
                   false},
        IncludeRow{"IncludedHugeFile",
                   {{"ZELVDesk.cfg",
                     "@include \"@DIR@/rules.cfg\"\noptions = { disablespeech = true; };\n"}},
                   nullptr,
                   nullptr,
                   "rules.cfg",
                   "Failed to read configuration file (@DIR@/ZELVDesk.cfg): Line(1) - "
                   "Error(cannot include @DIR@/rules.cfg: file too large)",
                   "",
                   false},
        IncludeRow{"IncludedMissing",
                   {{"ZELVDesk.cfg",
                     "options = { disablespeech = true; };\n@include \"@DIR@/gone.cfg\"\n"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "Failed to read configuration file (@DIR@/ZELVDesk.cfg): Line(2) - "
                   "Error(cannot include @DIR@/gone.cfg: file not found)",
                   "",
                   false},
        IncludeRow{"IncludesItself",
                   {{"ZELVDesk.cfg", "@include \"@DIR@/a.cfg\"\n"},
                    {"a.cfg", "x = 1;\n@include \"@DIR@/ZELVDesk.cfg\"\n"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "Failed to read configuration file (@DIR@/a.cfg): Line(2) - "
                   "Error(cannot include @DIR@/ZELVDesk.cfg: it includes itself)",
                   "",
                   false},
        IncludeRow{"ErrorInIncludedFileNamesItsFileAndLine",
                   {{"ZELVDesk.cfg", "# site settings\noptions = { disablespeech = true; };\n"
                                     "@include \"@DIR@/conf.d/rules.cfg\"\nlast = 1;\n"},
                    {"conf.d/rules.cfg", "routing = ();\nallocation = ( ;\n"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "Failed to read configuration file (@DIR@/conf.d/rules.cfg): Line(2) - "
                   "Error(syntax error)",
                   "",
                   false},
        IncludeRow{"ErrorAfterAnIncludeKeepsItsLine",
                   {{"ZELVDesk.cfg", "@include \"@DIR@/a.cfg\"\noptions = {\n  logfile = ;\n};\n"},
                    {"a.cfg", "one = 1;\ntwo = 2;\nthree = 3;"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "Failed to read configuration file (@DIR@/ZELVDesk.cfg): Line(3) - "
                   "Error(syntax error)",
                   "",
                   false},
        IncludeRow{
            "ByteOrderMarkInTopFile",
            {{"ZELVDesk.cfg", kBom + "options = { disablespeech = true; logfile = \"/srv\"; };\n"}},
            nullptr,
            nullptr,
            nullptr,
            "",
            "/srv",
            true},
        IncludeRow{"ByteOrderMarkInIncludedFile",
                   {{"ZELVDesk.cfg",
                     "options = {\n  @include \"@DIR@/log.cfg\"\n  disablespeech = true;\n};\n"},
                    {"log.cfg", kBom + "logfile = \"/var/log/kelmar\";"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "",
                   "/var/log/kelmar",
                   true},
        IncludeRow{"NestedIncludesFromTheirOwnFolders",
                   {{"ZELVDesk.cfg", "@include \"conf.d/options.cfg\"\n"},
                    {"conf.d/options.cfg", "options = {\n@include \"speech.cfg\"\n"
                                           "@include \"@DIR@/log.cfg\"\n};\n"},
                    {"conf.d/speech.cfg", "disablespeech = true;\n"},
                    {"log.cfg", "logfile = \"/srv/logs\";\n"}},
                   nullptr,
                   nullptr,
                   nullptr,
                   "",
                   "/srv/logs",
                   true},
        IncludeRow{
            "IncludesInCommentsAndStringsAreText",
            {{"ZELVDesk.cfg", "# @include \"rules\"\n/*\n@include \"rules\"\n*/\n"
                              "options = { logfile = \"a\n@include \\\"rules\\\"\n\"; };\n"}},
            "rules",
            nullptr,
            nullptr,
            "",
            "a\n@include \"rules\"\n",
            false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Notification filters

struct FilterRow {
    const char* name;
    const char* filters; // the "notifications/filters" list
    const char* title;
    const char* line1;
    const char* line2;
    bool silenced;
};

class NotificationFilterTest : public ::testing::TestWithParam<FilterRow> {};

TEST_P(NotificationFilterTest, ConfiguredFiltersSilence) {
    const FilterRow& row = GetParam();
    ZELVConfig config;
    ASSERT_TRUE(config.ReadString(
        QStringLiteral("notifications = { filters = %1; };").arg(QString::fromUtf8(row.filters))));
    EXPECT_EQ(ZELVNotificationSilenced(config, QString::fromUtf8(row.title),
                                       QString::fromUtf8(row.line1), QString::fromUtf8(row.line2)),
              row.silenced);
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, NotificationFilterTest,
    ::testing::Values(
        FilterRow{"DisableTrueTitleMatches", R"(( { disable = true; title = "Bypass*"; } ))",
                  "Bypassing Log Selection", "a", "b", true},
        FilterRow{"DisableTrueTitleDiffers", R"(( { disable = true; title = "Bypass*"; } ))",
                  "Configuration Problem", "a", "b", false},
        FilterRow{"DisableFalseSilencesNothing", R"(( { disable = false; title = "Bypass*"; } ))",
                  "Bypassing Log Selection", "a", "b", false},
        FilterRow{"NoDisableSilencesNothing", R"(( { title = "*"; } ))", "x", "a", "b", false},
        FilterRow{"DisableOfWrongTypeCountsAsAbsent", R"(( { disable = 1; } ))", "x", "a", "b",
                  false},
        FilterRow{"NoPatternsSilencesEverything", R"(( { disable = true; } ))", "x", "a", "b",
                  true},
        FilterRow{"AllPresentPatternsMustMatch",
                  R"(( { disable = true; title = "Scan*"; line2 = "*HOME"; } ))", "Scan-In", "a",
                  "to VLT1", false},
        FilterRow{"AllPresentPatternsMatch",
                  R"(( { disable = true; title = "Scan*"; line2 = "*HOME"; } ))", "Scan-In",
                  "anything", "to HOME", true},
        FilterRow{"LineOnePattern", R"(( { disable = true; line1 = "ABC?.*"; } ))", "t",
                  "ABC1.LTO.000123", "", true},
        FilterRow{"PatternsAreCaseSensitive", R"(( { disable = true; title = "bypass*"; } ))",
                  "Bypassing Log Selection", "", "", false},
        FilterRow{"ExtendedPatterns",
                  R"(( { disable = true; title = "@(Scan|Configuration) Problem"; } ))",
                  "Configuration Problem", "", "", true},
        FilterRow{"LaterMemberCanSilence",
                  R"(( { disable = false; }, { disable = true; title = "Bypass*"; } ))",
                  "Bypassing Log Selection", "", "", true},
        FilterRow{"FiltersThatAreNoListAreIgnored", R"("*")", "x", "", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AppCoreNotifications, UnloadedConfigurationSilencesNothing) {
    ZELVConfig config;
    EXPECT_FALSE(ZELVNotificationSilenced(config, QStringLiteral("x"), {}, {}));
    EXPECT_FALSE(
        config.ReadString(QStringLiteral("notifications = { filters = ( { disable = true; } )")));
    EXPECT_FALSE(ZELVNotificationSilenced(config, QStringLiteral("x"), {}, {}));
}

// ---------------------------------------------------------------------------
// System description

struct SystemRow {
    const char* name;
    const char* osRelease;
    const char* machine;
    const char* os;
    const char* processor;
};

class DescribeSystemTest : public ::testing::TestWithParam<SystemRow> {};

TEST_P(DescribeSystemTest, NameBuildAndProcessor) {
    const SystemRow& row = GetParam();
    const ZELVSystemDescription d = CZELVAppCore::DescribeSystemFrom(
        QByteArray(row.osRelease), QStringLiteral("6.1.0-18-amd64"),
        QString::fromUtf8(row.machine));
    EXPECT_EQ(d.os, QString::fromUtf8(row.os));
    EXPECT_EQ(d.build, QStringLiteral("build 6.1.0-18-amd64"));
    EXPECT_EQ(d.processor, QString::fromUtf8(row.processor));
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, DescribeSystemTest,
    ::testing::Values(
        SystemRow{"DebianOsRelease",
                  "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n",
                  "x86_64", "Debian GNU/Linux 12 (bookworm)", "x64"},
        SystemRow{"UnquotedValue", "PRETTY_NAME=Gentoo\n", "aarch64", "Gentoo", "aarch64"},
        SystemRow{"SingleQuotedValue", "PRETTY_NAME='Arch Linux'\n", "x86_64", "Arch Linux", "x64"},
        SystemRow{"EscapedQuotes", "PRETTY_NAME=\"Test \\\"Lab\\\" OS\"\n", "i686",
                  "Test \"Lab\" OS", "i686"},
        SystemRow{"NoPrettyName", "NAME=Foo\n", "x86_64", "Linux", "x64"},
        SystemRow{"EmptyPrettyName", "PRETTY_NAME=\"\"\n", "x86_64", "Linux", "x64"},
        SystemRow{"EmptyFile", "", "", "Linux", "unknown"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AppCoreSystem, EveryTextFitsItsBuffer) {
    const QByteArray longName = "PRETTY_NAME=\"" + QByteArray(300, 'L') + "\"\n";
    const ZELVSystemDescription d = CZELVAppCore::DescribeSystemFrom(
        longName, QString(200, QLatin1Char('r')), QString(200, QLatin1Char('m')));
    EXPECT_EQ(d.os, QString(129, QLatin1Char('L')));
    EXPECT_EQ(d.build.size(), 129);
    EXPECT_TRUE(d.build.startsWith(QStringLiteral("build rrr")));
    EXPECT_EQ(d.processor.size(), 129);
}

TEST(AppCoreSystem, MissingOsReleaseFallsBackToLinux) {
    const ZELVSystemDescription d =
        CZELVAppCore::DescribeSystem(QStringLiteral("/nonexistent/zelv/os-release"));
    EXPECT_EQ(d.os, QStringLiteral("Linux"));
    EXPECT_TRUE(d.build.startsWith(QStringLiteral("build ")));
    EXPECT_GT(d.build.size(), 6);
    EXPECT_FALSE(d.processor.isEmpty());
}

// ---------------------------------------------------------------------------
// Upgrade utility and assistance mail commands

TEST_F(AppCoreTest, UpgradeCommandStartsRenewWithThreeArguments) {
    NoUpdateCheck();
    CZELVAppCore app(Setup());
    app.InitBase(kProgram, kBuild, {}, EnvOf({}));
    const QString renew =
        QDir(CZELVAppCore::ProgramFolder()).absoluteFilePath(QStringLiteral("ZELVRenew"));

    // ZELVRenew runs as the user; only its install step asks for root.
    const ZELVCommand own =
        app.UpgradeCommand(QStringLiteral("http://d.invalid/"), QStringLiteral("kelmar 1.2.deb"));
    EXPECT_EQ(own.program, renew);
    EXPECT_TRUE(QDir::isAbsolutePath(own.program));
    EXPECT_EQ(own.arguments,
              QStringList({QFileInfo(CZELVAppCore::ProgramFilePath()).completeBaseName(), kBuild,
                           QStringLiteral("http://d.invalid/kelmar 1.2.deb")}));

    const ZELVCommand named =
        app.UpgradeCommand(QStringLiteral("a\"b"), QString(), QStringLiteral("ZELVDesk"));
    EXPECT_EQ(named.arguments.value(0), QStringLiteral("ZELVDesk"));
    EXPECT_EQ(named.arguments.value(2), QStringLiteral("a\"b"));
    EXPECT_EQ(named.arguments.size(), 3);
}

TEST_F(AppCoreTest, AssistanceMailCarriesProgramBuildAndSystem) {
    NoUpdateCheck();
    CZELVAppCore app(Setup());
    app.InitBase(kProgram, kBuild, {}, EnvOf({}));
    const ZELVCommand mail = app.AssistanceMailCommand();
    EXPECT_EQ(mail.program, QStringLiteral("xdg-email"));
    ASSERT_EQ(mail.arguments.size(), 5);
    EXPECT_EQ(mail.arguments[0], QStringLiteral("--subject"));
    EXPECT_EQ(mail.arguments[1], QStringLiteral("Question relating to Kelmar Lite"));
    EXPECT_EQ(mail.arguments[2], QStringLiteral("--body"));
    EXPECT_EQ(mail.arguments[4], QString::fromLatin1(CZELVAppCore::kSupportAddress));

    const ZELVSystemDescription system{QStringLiteral("Test OS 7"), QStringLiteral("build 6.1.0"),
                                       QStringLiteral("x64")};
    EXPECT_EQ(CZELVAppCore::AssistanceBody(kProgram, kBuild, system),
              QStringLiteral(
                  "Dear Support,\n\nI have a question relating to Kelmar Lite that I would like "
                  "your assistance with.\n\nMy issue is....(be as detailed as possible).\n\nI can "
                  "replicate this issue by.... (be as detailed as possible).\n\n<DETAILS>Kelmar "
                  "Lite built on Aug 14 2018 and running on (Test OS 7 build 6.1.0 "
                  "x64)</DETAILS>.\n\nI look forward to your response. Thanks"));
    EXPECT_TRUE(mail.arguments[3].contains(QStringLiteral("running on (Test OS 7 build ")));
}

// ---------------------------------------------------------------------------
// Crash report

struct CrashNameRow {
    const char* name;
    time_t when;
    long pid;
    const char* file;
};

class CrashNameTest : public ::testing::TestWithParam<CrashNameRow> {};

TEST_P(CrashNameTest, YearZeroBasedDayAndProcess) {
    // The suite runs with TZ=UTC.
    EXPECT_EQ(
        CZELVAppCore::CrashReportPath(QStringLiteral("/tmp/x"), GetParam().when, GetParam().pid),
        QStringLiteral("/tmp/x/") + QString::fromUtf8(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, CrashNameTest,
    ::testing::Values(CrashNameRow{"NewYearIsDayZero", 1514764800, 42, "ZELV-2018-0-42.dmp"},
                      CrashNameRow{"MidAugust", kTuesday, 31337, "ZELV-2018-225-31337.dmp"},
                      CrashNameRow{"LeapYearEndIsDay365", 1483228799, 7, "ZELV-2016-365-7.dmp"}),
    [](const auto& p) { return std::string(p.param.name); });

struct CrashRow {
    const char* name;
    void (*crash)();
    int signal;
    const char* function; // must appear in the stack trace
};

// Runs in the forked child of the death test.
void CrashWithHandler(const QString& dir, void (*crash)()) {
    CZELVAppCore::InstallCrashHandler(dir, QStringLiteral("Crash Test"), kBuild);
    crash();
}

class CrashHandlerTest : public ::testing::TestWithParam<CrashRow> {};

TEST_P(CrashHandlerTest, FatalSignalWritesReportAndStillKills) {
    const CrashRow& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString message = CZELVAppCore::CrashMessage(dir.path());
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("This Program has terminated due to error.\n\n")));

    const time_t before = std::time(nullptr);
    EXPECT_EXIT(
        CrashWithHandler(dir.path(), row.crash), ::testing::KilledBySignal(row.signal),
        "This Program has terminated due to error.*A debugging dump file has been created at " +
            dir.path().toStdString());
    const time_t after = std::time(nullptr);

    const QStringList dumps =
        QDir(dir.path()).entryList({QStringLiteral("ZELV-*.dmp")}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << dumps.join(QLatin1Char(' ')).toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^ZELV-(\\d{4})-(\\d{1,3})-(\\d+)\\.dmp$"))
            .match(dumps.front());
    ASSERT_TRUE(m.hasMatch()) << dumps.front().toStdString();
    const long pid = m.captured(3).toLong();
    EXPECT_NE(pid, static_cast<long>(::getpid()));
    EXPECT_TRUE(dumps.front() ==
                    QFileInfo(CZELVAppCore::CrashReportPath(dir.path(), before, pid)).fileName() ||
                dumps.front() ==
                    QFileInfo(CZELVAppCore::CrashReportPath(dir.path(), after, pid)).fileName());

    QFile report(dir.filePath(dumps.front()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Program: Crash Test\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 ").arg(row.signal))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stack trace"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(row.function))) << text.toStdString();
}

void RaiseFpe() {
    ZelvTestCrashByRaise(SIGFPE);
}
void RaiseIll() {
    ZelvTestCrashByRaise(SIGILL);
}
void RaiseBus() {
    ZelvTestCrashByRaise(SIGBUS);
}

INSTANTIATE_TEST_SUITE_P(
    AppCore, CrashHandlerTest,
    ::testing::Values(CrashRow{"NullPointerWrite", &ZelvTestCrashByNullPointer, SIGSEGV,
                               "ZelvTestCrashByNullPointer"},
                      CrashRow{"Abort", &ZelvTestCrashByAbort, SIGABRT, "ZelvTestCrashByAbort"},
                      CrashRow{"ArithmeticError", &RaiseFpe, SIGFPE, "ZelvTestCrashByRaise"},
                      CrashRow{"IllegalInstruction", &RaiseIll, SIGILL, "ZelvTestCrashByRaise"},
                      CrashRow{"BusError", &RaiseBus, SIGBUS, "ZelvTestCrashByRaise"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
