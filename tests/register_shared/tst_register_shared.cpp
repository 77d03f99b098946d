// The shared register on a real server of the test's own, written by roles that may only read
// and add rows: its schema made once by many at once, a sync that adds nothing twice and resumes
// after a cut at any step or a stopped server, a wrong password and a silent host told in one
// message while the local register keeps the entry, a role denied the secrets and a role changed,
// one installation edited on two laptops, one whose clock is hours fast, an entry assigned after
// it was sent, one site added on two laptops, a server restored from a dump, time limits, and whether the connection is encrypted.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>

#include "configurations.h"
#include "installation_changes.h"
#include "installations.h"
#include "postgres_server.h"
#include "register_choice.h"
#include "register_fault.h"
#include "register_keeper.h"
#include "register_store.h"
#include "register_sync.h"
#include "register_view.h"
#include "background_sync.h"
#include "shared_schema.h"
#include "shared_store.h"
#include "technician.h"

namespace {

constexpr char TechnicianRole[] = "technician";
constexpr char Reader[] = "reader";  // may not touch the secrets

EntryLabel Label(qint64 minute, QByteArray phone1) {
  const QDateTime start(QDate(2025, 3, 14), QTime(10, 0), Qt::OffsetFromUTC, 3600);
  return {start.addSecs(minute * 60), EntryKind::Read, "/dev/ttyUSB0", QStringLiteral("VELT v 1.8"), phone1, "+48501200777"};
}

ConfigFile File(const EntryLabel& label, QByteArray pin) {
  ConfigRecord record = ConfigRecord::Default();
  record.setValue(ItemIndex::Phone1, label.phone1);
  record.setValue(ItemIndex::SmsCentre, label.smsCentre);
  record.setValue(ItemIndex::Pin, pin);
  return {"9876", record};
}

// What a laptop kept: three installations, one edited, five entries, two of them assigned.
struct Kept {
  int installations = 3, edits = 4, entries = 5;
};

void Fill(RegisterStore& store, const QString& prefix) {
  Installations installations(store);
  QStringList uuids;
  for (int i = 0; i < 3; ++i)
    uuids << installations.Add({prefix + QString::number(i), QStringLiteral("Hala %1").arg(i), {}, {}, {}}, prefix);
  installations.Edit(uuids[0], {1 << 1, {{}, QStringLiteral("Hala główna"), {}, {}, {}}}, prefix);
  Configurations configurations(store);
  for (int i = 0; i < 5; ++i) {
    const EntryLabel label = Label(i, "+48600" + prefix.toLatin1() + QByteArray::number(i));
    configurations.Keep(label, File(label, "12" + QByteArray::number(i)), prefix, i < 2 ? uuids[i] : QString());
  }
}

qint64 Count(const PostgresServer& server, const QString& database, const char* table) {
  return server.Value(database, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// A port of the loopback on which nothing listens.
SharedTarget Unreachable(const SharedTarget& reachable) {
  SharedTarget target = reachable;
  target.port = reachable.port == 1 ? 2 : 1;
  return target;
}

}  // namespace

class TestRegisterShared : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void choice_data();
  void choice();
  void variableOverrides();
  void schema();
  void syncTwice();
  void cutOff_data();
  void cutOff();
  void bringCutOff_data();
  void bringCutOff();
  void serverStopped();
  void connectionFailures();
  void readsWithoutServer();
  void backgroundSync();
  void roleWithoutSecrets();
  void encryptionTold();
  void restartQuiet();
  void concurrentEdits_data();
  void concurrentEdits();
  void wrongClock();
  void assignedAfterSent();
  void teamReplica();
  void sameSiteOffline();
  void restoredBackup();
  void secretsAfterRoleChange();
  void timeLimits();
  void lockHeld_data();
  void lockHeld();

 private:
  // A new database with the schema, and the roles' rights on it.
  QString NewDatabase();
  QString LocalPath(const QString& laptop) const { return home_->filePath(laptop + QStringLiteral(".sqlite")); }
  RegisterStore::Options Local(const QString& laptop, qint64 clockOffMs = 0) const {
    return {LocalPath(laptop), 5000, [clockOffMs] { return QDateTime::currentMSecsSinceEpoch() + clockOffMs; }};
  }
  void ExpectSent(const QString& database, const Kept& kept);

  PostgresServer server_;
  bool running_ = false;
  int databases_ = 0;
  std::unique_ptr<QTemporaryDir> home_;
};

void TestRegisterShared::initTestCase() {
  // ./run.sh installs the server: one missing is a fault of the set-up, not a reason to pass.
  QVERIFY2(!PostgresServer::Programs().isEmpty(),
           "No PostgreSQL server installed (Debian package postgresql): the shared register cannot be tested");
  QString error;
  QVERIFY2(server_.Begin(&error), qPrintable(error));
  running_ = true;
  QVERIFY2(server_.Sql(QStringLiteral("postgres"),
                       {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'tech-secret'").arg(QLatin1String(TechnicianRole)),
                        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'read-secret'").arg(QLatin1String(Reader))},
                       &error),
           qPrintable(error));
  server_.AddPassword(QLatin1String(TechnicianRole), QStringLiteral("tech-secret"));
  server_.AddPassword(QLatin1String(Reader), QStringLiteral("read-secret"));
}

void TestRegisterShared::init() {
  home_ = std::make_unique<QTemporaryDir>();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->filePath(QStringLiteral("config"))));
  qunsetenv(RegisterChoice::Variable);
  qunsetenv("PGPASSWORD");
}

void TestRegisterShared::cleanup() { home_.reset(); }

QString TestRegisterShared::NewDatabase() {
  const QString database = QStringLiteral("velt_%1").arg(++databases_);
  QString error;
  if (!server_.Sql(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE ") + database}, &error)) qFatal("%s", qPrintable(error));
  SharedStore{server_.Target(QLatin1String(PostgresServer::Admin), database)};
  // As the README grants them: rows are read and added, never changed or removed.
  const QString tables = QStringLiteral("installations, installation_edits, configurations, assignments, installation_sites, "
                                        "register_notes, register_version");
  if (!server_.Sql(database,
                   {QStringLiteral("GRANT SELECT, INSERT ON %1, configuration_secrets TO %2").arg(tables, QLatin1String(TechnicianRole)),
                    QStringLiteral("GRANT SELECT, INSERT ON %1 TO %2").arg(tables, QLatin1String(Reader)),
                    QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1, %2").arg(QLatin1String(TechnicianRole), QLatin1String(Reader))},
                   &error))
    qFatal("%s", qPrintable(error));
  return database;
}

void TestRegisterShared::ExpectSent(const QString& database, const Kept& kept) {
  QCOMPARE(Count(server_, database, "installations"), kept.installations);
  QCOMPARE(Count(server_, database, "installation_edits"), kept.edits);
  QCOMPARE(Count(server_, database, "configurations"), kept.entries);
  QCOMPARE(Count(server_, database, "configuration_secrets"), kept.entries);
}

void TestRegisterShared::choice_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("url");  // as kept; empty: refused
  QTest::newRow("full") << "postgresql://tech@db.example:6432/velt?sslmode=verify-full"
                        << "postgresql://tech@db.example:6432/velt?sslmode=verify-full";
  QTest::newRow("short scheme, default port") << "postgres://tech@db.example:5432/velt" << "postgresql://tech@db.example/velt";
  QTest::newRow("no user") << "postgresql://db.example/velt" << "postgresql://db.example/velt";
  QTest::newRow("IPv6") << "postgresql://tech@[::1]:5433/velt" << "postgresql://tech@[::1]:5433/velt";
  QTest::newRow("password") << "postgresql://tech:hunter2@db.example/velt" << "";
  QTest::newRow("empty password") << "postgresql://tech:@db.example/velt" << "";
  QTest::newRow("password parameter") << "postgresql://tech@db.example/velt?password=hunter2" << "";
  QTest::newRow("no database") << "postgresql://tech@db.example" << "";
  QTest::newRow("unknown TLS mode") << "postgresql://tech@db.example/velt?sslmode=sometimes" << "";
  QTest::newRow("other scheme") << "mysql://tech@db.example/velt" << "";
  QTest::newRow("no host") << "postgresql:///velt" << "";
}

void TestRegisterShared::choice() {
  QFETCH(QString, text);
  QFETCH(QString, url);
  QString error;
  QCOMPARE(RegisterChoice::Use(text, &error), !url.isEmpty());
  QCOMPARE(error.isEmpty(), !url.isEmpty());
  QVERIFY2(!error.contains(u"hunter2"), qPrintable(error));  // a refusal never repeats the password
  const RegisterChoice::Choice current = RegisterChoice::Current();
  QCOMPARE(current.shared ? current.shared->Url() : QString(), url);
  QFile conf(Technician::SettingsPath());
  if (conf.open(QIODevice::ReadOnly)) QVERIFY(!conf.readAll().contains("hunter2"));
}

void TestRegisterShared::variableOverrides() {
  QString error;
  QVERIFY(RegisterChoice::Use(QStringLiteral("postgresql://tech@kept.example/velt"), &error));
  qputenv(RegisterChoice::Variable, "postgresql://tech@given.example/velt");
  QCOMPARE(RegisterChoice::Current().shared->host, QStringLiteral("given.example"));
  qputenv(RegisterChoice::Variable, RegisterChoice::Local);
  QVERIFY(!RegisterChoice::Current().shared);
  qputenv(RegisterChoice::Variable, "postgresql://tech:pw@given.example/velt");
  const RegisterChoice::Choice bad = RegisterChoice::Current();
  QVERIFY(!bad.shared);
  QVERIFY(!bad.problem.isEmpty());
  qunsetenv(RegisterChoice::Variable);
  QVERIFY(RegisterChoice::Use(QLatin1String(RegisterChoice::Local), &error));
  QVERIFY(!RegisterChoice::Current().shared);
}

void TestRegisterShared::schema() {
  const QString database = QStringLiteral("velt_fresh");
  QString error;
  QVERIFY2(server_.Sql(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE ") + database}, &error), qPrintable(error));
  // Several computers meeting an empty database at once: each finds the schema made once.
  QList<QString> faults(4);
  QList<QThread*> threads;
  for (int i = 0; i < 4; ++i)
    threads << QThread::create([&, i] {
      try {
        SharedStore store(server_.Target(QLatin1String(PostgresServer::Admin), database));
      } catch (const RegisterFault& fault) {
        faults[i] = fault.message();
      }
    });
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    t->wait();
    delete t;
  }
  QCOMPARE(faults, QList<QString>(4));
  {
    SharedStore store(server_.Target(QLatin1String(PostgresServer::Admin), database));
    QCOMPARE(store.SchemaVersion(), SharedSchema::CurrentVersion());
  }
  QVERIFY(server_.Sql(database, {QStringLiteral("UPDATE register_version SET version = version + 1")}, &error));
  try {
    SharedStore store(server_.Target(QLatin1String(PostgresServer::Admin), database));
    QFAIL("a newer schema was opened");
  } catch (const RegisterFault& fault) {
    QCOMPARE(fault.kind(), RegisterFault::Kind::Newer);
  }
}

void TestRegisterShared::syncTwice() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  RegisterStore local(Local(QStringLiteral("a")));
  Fill(local, QStringLiteral("a"));
  const Kept kept;
  QCOMPARE(RegisterSync::Pending(local, target), (PendingCount{kept.installations, kept.edits, kept.entries}));
  const SyncReport first = RegisterSync::Run(Local(QStringLiteral("a")), target, {2, {}, nullptr});
  QVERIFY2(first.Complete(), qPrintable(first.error));
  QCOMPARE(first.sent, (PendingCount{kept.installations, kept.edits, kept.entries}));
  QCOMPARE(RegisterSync::Pending(local, target), PendingCount{});
  // Everything sent again, as after a note of it that was lost: nothing doubles.
  local.Run(QStringLiteral("DELETE FROM register_notes WHERE note LIKE 'sent %'"));
  const SyncReport second = RegisterSync::Run(Local(QStringLiteral("a")), target);
  QVERIFY2(second.Complete(), qPrintable(second.error));
  ExpectSent(database, kept);
  // Another laptop's replica lists what this one does, fields and newest configuration alike.
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), target).Complete());
  RegisterStore b(Local(QStringLiteral("b")));
  RegisterView view(b, target);
  const RegisterView::Listing shared = view.Search(QStringLiteral("hala"), 10);
  QVERIFY2(shared.source.notice.startsWith(QStringLiteral("stan z ")), qPrintable(shared.source.notice));
  const QList<ListedInstallation> here = Installations(local).Search(QStringLiteral("hala"), 10);
  QCOMPARE(shared.installations.size(), here.size());
  for (int i = 0; i < here.size(); ++i) {
    QCOMPARE(shared.installations[i].installation.fields, here[i].installation.fields);
    QCOMPARE(shared.installations[i].latestConfiguration, here[i].latestConfiguration);
  }
}

void TestRegisterShared::cutOff_data() {
  QTest::addColumn<int>("cut");  // the step after which the sync is cut off, counted from 1
  // Batches of two: 2 of installations, 2 of edits, 3 of entries, 3 of their secrets, each sent
  // then noted; then as many brought back.
  for (int step = 1; step <= 30; ++step) QTest::addRow("step %d", step) << step;
}

void TestRegisterShared::cutOff() {
  QFETCH(int, cut);
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    RegisterStore local(Local(QStringLiteral("a")));
    Fill(local, QStringLiteral("a"));
  }
  int steps = 0;
  SyncOptions options{2, [&](SyncStep) {
                        if (++steps == cut) throw RegisterFault(RegisterFault::Kind::Unavailable, QStringLiteral("cut"));
                      },
                      nullptr};
  const SyncReport cutShort = RegisterSync::Run(Local(QStringLiteral("a")), target, options);
  QCOMPARE(cutShort.Complete(), false);
  options.afterStep = {};
  const SyncReport resumed = RegisterSync::Run(Local(QStringLiteral("a")), target, options);
  QVERIFY2(resumed.Complete(), qPrintable(resumed.error));
  ExpectSent(database, {});
}

void TestRegisterShared::bringCutOff_data() {
  QTest::addColumn<int>("cut");  // the batch brought after which the sync is cut off, counted from 1
  // Batches of two: 2 of installations, 2 of edits, 3 of entries, 3 of their secrets.
  for (int batch = 1; batch <= 10; ++batch) QTest::addRow("batch %d", batch) << batch;
}

// A laptop whose first look is cut off anywhere has, after the next, what the sender has: the
// installations as their edits and entries make them.
void TestRegisterShared::bringCutOff() {
  QFETCH(int, cut);
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    RegisterStore a(Local(QStringLiteral("a")));
    Fill(a, QStringLiteral("a"));
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  int batches = 0;
  SyncOptions options{2, [&](SyncStep step) {
                        if (step == SyncStep::Brought && ++batches == cut)
                          throw RegisterFault(RegisterFault::Kind::Unavailable, QStringLiteral("cut"));
                      },
                      nullptr};
  QVERIFY(!RegisterSync::Run(Local(QStringLiteral("b")), target, options).Complete());
  options.afterStep = {};
  const SyncReport resumed = RegisterSync::Run(Local(QStringLiteral("b")), target, options);
  QVERIFY2(resumed.Complete(), qPrintable(resumed.error));
  RegisterStore a(Local(QStringLiteral("a")));
  RegisterStore b(Local(QStringLiteral("b")));
  const QList<ListedInstallation> there = Installations(a).Search({}, 10), here = Installations(b).Search({}, 10);
  QCOMPARE(here.size(), there.size());
  for (int i = 0; i < there.size(); ++i) {
    QCOMPARE(here[i].installation.fields, there[i].installation.fields);
    QCOMPARE(here[i].latestConfiguration, there[i].latestConfiguration);
  }
  QCOMPARE(Configurations(b).Count({ConfigurationScope::Unassigned, {}}), Configurations(a).Count({ConfigurationScope::Unassigned, {}}));
}

void TestRegisterShared::serverStopped() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    RegisterStore local(Local(QStringLiteral("a")));
    Fill(local, QStringLiteral("a"));
  }
  QString error;
  int steps = 0;
  const SyncReport stopped = RegisterSync::Run(Local(QStringLiteral("a")), target, {2, [&](SyncStep) {
                                                   if (++steps == 5) QVERIFY(server_.Stop(&error));
                                                 },
                                                 nullptr});
  QVERIFY(!stopped.Complete());
  QVERIFY(!stopped.error.isEmpty());
  QVERIFY2(server_.Start(&error), qPrintable(error));
  const SyncReport resumed = RegisterSync::Run(Local(QStringLiteral("a")), target);
  QVERIFY2(resumed.Complete(), qPrintable(resumed.error));
  ExpectSent(database, {});
}

void TestRegisterShared::connectionFailures() {
  const QString database = NewDatabase();
  // A wrong password, given where the client library takes it; a host with nothing listening.
  const QList<SharedTarget> targets{server_.Target(QLatin1String(TechnicianRole), database), Unreachable(server_.Target(QLatin1String(TechnicianRole), database))};
  QStringList messages;
  for (const SharedTarget& target : targets) {
    const bool wrongPassword = messages.isEmpty();
    if (wrongPassword) qputenv("PGPASSWORD", "not-the-password");
    QString warning;
    RegisterKeeper keeper(Local(QStringLiteral("a")), home_->filePath(QStringLiteral("history")));
    const EntryLabel label = Label(messages.size(), "+48600100200");
    const std::optional<RegisterKeeper::Kept> kept = keeper.Keep(label, File(label, "1234"), {}, &warning);
    QVERIFY(kept && !kept->uuid.isEmpty());
    const SyncReport report = RegisterSync::Run(Local(QStringLiteral("a")), target);
    QVERIFY(!report.Complete());
    QVERIFY(!report.error.contains(u'\n'));
    QVERIFY2(report.error.contains(target.Url()), qPrintable(report.error));
    QCOMPARE(report.left.entries, messages.size() + 1);
    messages << report.error;
    RegisterView view(*keeper.Store(&warning), target);
    const RegisterView::Listing listing = view.Search({}, 10);
    QVERIFY2(listing.source.notice.startsWith(QStringLiteral("rejestr wspólny nieosiągalny od ")), qPrintable(listing.source.notice));
    QCOMPARE(listing.source.problem, report.error);
    qunsetenv("PGPASSWORD");
  }
  // Each failure tells its own cause.
  QVERIFY2(messages[0] != messages[1], qPrintable(messages.join(u'\n')));
}

void TestRegisterShared::readsWithoutServer() {
  // Nothing listens there: what the replica holds is listed all the same, saying how current.
  RegisterStore local(Local(QStringLiteral("a")));
  Fill(local, QStringLiteral("a"));
  RegisterView view(local, Unreachable(server_.Target(QLatin1String(TechnicianRole), QStringLiteral("velt"))));
  const RegisterView::Listing listing = view.Search(QStringLiteral("hala"), 10);
  QCOMPARE(listing.installations.size(), 3);
  QCOMPARE(listing.source.notice, QStringLiteral("jeszcze nie zsynchronizowano z rejestrem wspólnym"));
  QVERIFY(view.Shown(Configurations(local).Newest({}, 1).first().uuid, Secrets::Shown).shown);
}

void TestRegisterShared::backgroundSync() {
  const QString database = NewDatabase();
  {
    RegisterStore local(Local(QStringLiteral("a")));
    Fill(local, QStringLiteral("a"));
  }
  BackgroundSync sync(Local(QStringLiteral("a")), server_.Target(QLatin1String(TechnicianRole), database));
  QSignalSpy finished(&sync, &BackgroundSync::Finished);
  // Asked again while running: a second sync follows the first, on this thread's signal.
  sync.Start();
  sync.Start();
  QVERIFY(sync.Running());
  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
  QVERIFY(!sync.Running());
  const SyncReport first = finished[0][0].value<SyncReport>();
  const SyncReport second = finished[1][0].value<SyncReport>();
  QVERIFY2(first.Complete(), qPrintable(first.error));
  QCOMPARE(first.sent, (PendingCount{3, 4, 5}));
  QCOMPARE(second.sent, PendingCount{});
  ExpectSent(database, {});
}

void TestRegisterShared::roleWithoutSecrets() {
  const QString database = NewDatabase();
  const SharedTarget technician = server_.Target(QLatin1String(TechnicianRole), database);
  const SharedTarget reader = server_.Target(QLatin1String(Reader), database);
  RegisterStore a(Local(QStringLiteral("a")));
  Fill(a, QStringLiteral("a"));
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), technician).Complete());
  // The lesser role sends its own entries without their secrets, and says so.
  RegisterStore b(Local(QStringLiteral("b")));
  Fill(b, QStringLiteral("b"));
  const SyncReport sent = RegisterSync::Run(Local(QStringLiteral("b")), reader);
  QVERIFY2(sent.Complete(), qPrintable(sent.error));
  QCOMPARE(sent.secretsLeft, 5);
  QVERIFY(!sent.notices.isEmpty());
  QCOMPARE(Count(server_, database, "configurations"), 10);
  QCOMPARE(Count(server_, database, "configuration_secrets"), 5);
  // Its replica holds everyone's installations; a secret it may not read is masked, with a notice.
  RegisterView readerView(b, reader);
  QCOMPARE(readerView.Search({}, 100).installations.size(), 6);
  const QString entry = Configurations(a).Newest({}, 1).first().uuid;
  const RegisterView::Entry masked = readerView.Shown(entry, Secrets::Shown);
  QVERIFY(masked.shown);
  QCOMPARE(masked.shown->record.value(ItemIndex::Pin), QByteArray(Configurations::Mask));
  QVERIFY(!masked.source.notice.isEmpty());
  // A third laptop of the technician's role brings the secrets it may read.
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("c")), technician).Complete());
  RegisterStore c(Local(QStringLiteral("c")));
  const RegisterView::Entry shown = RegisterView(c, technician).Shown(entry, Secrets::Shown);
  QVERIFY(shown.shown);
  QCOMPARE(shown.shown->record, Configurations(a).Shown(entry, Secrets::Shown)->record);
  QCOMPARE(shown.shown->password, QByteArray("9876"));
}

void TestRegisterShared::secretsAfterRoleChange() {
  const QString database = NewDatabase();
  {
    RegisterStore b(Local(QStringLiteral("b")));
    Fill(b, QStringLiteral("b"));
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), server_.Target(QLatin1String(Reader), database)).Complete());
  QCOMPARE(Count(server_, database, "configuration_secrets"), 0);
  // The laptop switches to a role that may keep them: what was sent without them is completed.
  const SyncReport completed = RegisterSync::Run(Local(QStringLiteral("b")), server_.Target(QLatin1String(TechnicianRole), database));
  QVERIFY2(completed.Complete(), qPrintable(completed.error));
  QCOMPARE(completed.secretsLeft, 0);
  QCOMPARE(Count(server_, database, "configuration_secrets"), 5);
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("c")), server_.Target(QLatin1String(TechnicianRole), database)).Complete());
  RegisterStore c(Local(QStringLiteral("c")));
  for (const Configuration& entry : Configurations(c).Newest({}, 10))
    QVERIFY(Configurations(c).Shown(entry.uuid, Secrets::Shown)->record.value(ItemIndex::Pin).startsWith("12"));
}

// The state says whether the last sync's connection was encrypted, as the server told; the test's server
// has none, and TLS asked of it is refused in Polish rather than done without.
void TestRegisterShared::encryptionTold() {
  const QString database = NewDatabase();
  RegisterStore local(Local(QStringLiteral("a")));
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  const QString state = RegisterView(local, target).State();
  QVERIFY2(state.contains(QStringLiteral("stan z ")) && state.contains(QStringLiteral("bez szyfrowania")), qPrintable(state));
  SharedTarget required = target;
  required.sslmode = QStringLiteral("require");
  try {
    SharedStore shared(required);
    QFAIL("connected without TLS");
  } catch (const RegisterFault& fault) {
    QVERIFY2(fault.message().contains(QStringLiteral("nie szyfruje")) && !fault.message().contains(QStringLiteral("SSL")),
             qPrintable(fault.message()));
  }
}

// A server restarted under a connection with prepared statements: one Polish fault, and the
// driver's own complaint about statements it cannot free never reaches the terminal.
void TestRegisterShared::restartQuiet() {
  QTest::failOnWarning(QRegularExpression(QStringLiteral("statement")));
  const QString database = NewDatabase();
  QString error;
  {
    SharedStore shared(server_.Target(QLatin1String(TechnicianRole), database));
    QCOMPARE(shared.Row(QStringLiteral("SELECT count(*) FROM installations WHERE site <> ?"), {QByteArray("x")})->at(0).toInt(), 0);
    QVERIFY2(server_.Stop(&error) && server_.Start(&error), qPrintable(error));
    QVERIFY_THROWS_EXCEPTION(RegisterFault, shared.Row(QStringLiteral("SELECT count(*) FROM installations WHERE site <> ?"),
                                                       {QByteArray("x")}));
  }
}

void TestRegisterShared::concurrentEdits_data() {
  QTest::addColumn<bool>("newerFirst");  // the laptop with the newer edit syncs first
  QTest::newRow("newer sent first") << true;
  QTest::newRow("newer sent last") << false;
}

void TestRegisterShared::concurrentEdits() {
  QFETCH(bool, newerFirst);
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  const InstallationFields made{QStringLiteral("K-7"), QStringLiteral("Kotłownia"), QStringLiteral("Polna 1"), {}, {}};
  QString uuid;
  {
    RegisterStore a(Local(QStringLiteral("a")));
    uuid = Installations(a).Add(made, QStringLiteral("Ala"));
  }
  QVERIFY(QFile::copy(LocalPath(QStringLiteral("a")), LocalPath(QStringLiteral("b"))));
  // Both laptops edit from the same installation, neither having seen the other's edit; b's
  // clock reads later.
  const auto edit = [&](const QString& laptop, const InstallationFields& fields, const QString& who, qint64 offMs) {
    RegisterStore store(Local(laptop, offMs));
    Installations(store).Edit(uuid, FieldEdit::Between(made, fields), who);
  };
  edit(QStringLiteral("a"), {made.site, QStringLiteral("Kotłownia A"), made.address, QStringLiteral("tel. 600"), {}},
       QStringLiteral("Ala"), 1000);
  edit(QStringLiteral("b"), {made.site, QStringLiteral("Kotłownia B"), QStringLiteral("Polna 2"), {}, {}},
       QStringLiteral("Bartek"), 2000);
  QStringList order{QStringLiteral("b"), QStringLiteral("a")};
  if (!newerFirst) std::reverse(order.begin(), order.end());
  for (int round = 0; round < 2; ++round)
    for (const QString& laptop : order) {
      const SyncReport report = RegisterSync::Run(Local(laptop), target);
      QVERIFY2(report.Complete(), qPrintable(report.error));
    }
  for (const QString& laptop : order) {
    RegisterStore store(Local(laptop));
    RegisterView view(store, target);
    const RegisterView::Listing listing = view.Search(QStringLiteral("k-7"), 10);
    QCOMPARE(listing.installations.size(), 1);
    const Installation merged = listing.installations[0].installation;
    QCOMPARE(merged.fields, (InstallationFields{made.site, QStringLiteral("Kotłownia B"), QStringLiteral("Polna 2"),
                                                QStringLiteral("tel. 600"), {}}));
    QCOMPARE(merged.changedBy, QStringLiteral("Bartek"));
    // Every change is kept: who made it, the value before and after, when the server got it.
    QStringList changes;
    for (const FieldChange& c : view.ChangesOf(uuid).changes) {
      QVERIFY(c.received.isValid());
      changes << QStringLiteral("%1 %2: %3 -> %4").arg(c.by, QLatin1String(c.field), c.before, c.after);
    }
    QCOMPARE(changes, (QStringList{QStringLiteral("Ala site:  -> K-7"), QStringLiteral("Ala name:  -> Kotłownia"),
                                   QStringLiteral("Ala address:  -> Polna 1"),
                                   QStringLiteral("Ala name: Kotłownia -> Kotłownia A"),
                                   QStringLiteral("Ala contact:  -> tel. 600"),
                                   QStringLiteral("Bartek name: Kotłownia A -> Kotłownia B"),
                                   QStringLiteral("Bartek address: Polna 1 -> Polna 2")}));
  }
}

void TestRegisterShared::wrongClock() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  constexpr qint64 ThreeHours = 3 * 3600 * 1000;
  QString uuid;
  {
    RegisterStore a(Local(QStringLiteral("a"), ThreeHours));
    uuid = Installations(a).Add({QStringLiteral("K-7"), QStringLiteral("Kotłownia"), {}, {}, {}}, QStringLiteral("Ala"));
  }
  const SyncReport fast = RegisterSync::Run(Local(QStringLiteral("a"), ThreeHours), target);
  QVERIFY2(fast.Complete(), qPrintable(fast.error));
  QVERIFY2(fast.notices.contains(QStringLiteral("zegar tego komputera różni się od zegara serwera o 3 h")),
           qPrintable(fast.notices.join(u'\n')));
  // A laptop with the right time sees that edit, then edits: its edit is the later one.
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), target).Complete());
  {
    RegisterStore b(Local(QStringLiteral("b")));
    Installations(b).Edit(uuid, {1 << 1, {{}, QStringLiteral("Kotłownia po remoncie"), {}, {}, {}}}, QStringLiteral("Bartek"));
  }
  const SyncReport right = RegisterSync::Run(Local(QStringLiteral("b")), target);
  QVERIFY(right.notices.isEmpty());
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a"), ThreeHours), target).Complete());
  for (const QString& laptop : {QStringLiteral("a"), QStringLiteral("b")}) {
    RegisterStore store(Local(laptop));
    QCOMPARE(Installations(store).Get(uuid)->fields.name, QStringLiteral("Kotłownia po remoncie"));
  }
}

void TestRegisterShared::assignedAfterSent() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  QString uuid, entry;
  {
    RegisterStore a(Local(QStringLiteral("a")));
    uuid = Installations(a).Add({QStringLiteral("K-7"), {}, {}, {}, {}}, QStringLiteral("Ala"));
    const EntryLabel label = Label(0, "+48600100200");
    entry = Configurations(a).Keep(label, File(label, "1234"), QStringLiteral("Ala"));
  }
  // The window's flow: the entry is sent, then "Przypisz" gives it to the installation.
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  {
    RegisterStore a(Local(QStringLiteral("a")));
    Configurations(a).Assign(entry, uuid, QStringLiteral("Ala"));
    QCOMPARE(RegisterSync::Pending(a, target).assignments, 1);
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  QCOMPARE(Count(server_, database, "assignments"), 1);
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), target).Complete());
  RegisterStore b(Local(QStringLiteral("b")));
  QCOMPARE(Configurations(b).Get(entry)->installation, uuid);
  QCOMPARE(Installations(b).Search(QStringLiteral("k-7"), 1).value(0).latestConfiguration, entry);
}

void TestRegisterShared::teamReplica() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    RegisterStore a(Local(QStringLiteral("a")));
    Fill(a, QStringLiteral("a"));
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), target).Complete());
  RegisterStore b(Local(QStringLiteral("b")));
  // The team's installations and their entries are this laptop's to list, show and edit.
  const std::optional<Installation> a0 = Installations(b).BySite(QStringLiteral("a0"));
  QVERIFY(a0);
  QCOMPARE(a0->fields.name, QStringLiteral("Hala główna"));
  QCOMPARE(Configurations(b).Count({}), 5);
  QCOMPARE(Configurations(b).Count(ConfigurationScope::Of(a0->uuid)), 1);
  try {
    Installations(b).Add({QStringLiteral("a1"), {}, {}, {}, {}}, QStringLiteral("Bartek"));
    QFAIL("a site of the team added again");
  } catch (const RegisterFault& fault) {
    QVERIFY2(fault.message().contains(QStringLiteral("Hala 1")), qPrintable(fault.message()));
  }
  Installations(b).Edit(a0->uuid, {1 << 2, {{}, {}, QStringLiteral("Polna 3"), {}, {}}}, QStringLiteral("Bartek"));
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("b")), target).Complete());
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  RegisterStore a(Local(QStringLiteral("a")));
  QCOMPARE(Installations(a).Get(a0->uuid)->fields.address, QStringLiteral("Polna 3"));
  QCOMPARE(Installations(a).Get(a0->uuid)->fields.name, QStringLiteral("Hala główna"));
}

void TestRegisterShared::sameSiteOffline() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  QString first, entry;
  {
    RegisterStore a(Local(QStringLiteral("a")));
    first = Installations(a).Add({QStringLiteral("K-7"), QStringLiteral("Kotłownia"), {}, {}, {}}, QStringLiteral("Ala"));
  }
  {
    RegisterStore b(Local(QStringLiteral("b")));
    const QString second =
        Installations(b).Add({QStringLiteral("K-7"), {}, {}, QStringLiteral("tel. 700"), {}}, QStringLiteral("Bartek"));
    const EntryLabel label = Label(0, "+48600700700");
    entry = Configurations(b).Keep(label, File(label, "1234"), QStringLiteral("Bartek"), second);
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  const SyncReport merged = RegisterSync::Run(Local(QStringLiteral("b")), target);
  QVERIFY2(merged.Complete(), qPrintable(merged.error));
  QVERIFY2(merged.notices.join(u'\n').contains(QStringLiteral("K-7")), qPrintable(merged.notices.join(u'\n')));
  QCOMPARE(Count(server_, database, "installations"), 1);
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  for (const QString& laptop : {QStringLiteral("a"), QStringLiteral("b")}) {
    RegisterStore store(Local(laptop));
    QCOMPARE(Installations(store).Count(), 1);
    const Installation one = *Installations(store).BySite(QStringLiteral("K-7"));
    QCOMPARE(one.uuid, first);
    // The second one's fields arrive as edits, its entry is the first one's, and the change
    // list tells who gave what.
    QCOMPARE(one.fields.name, QStringLiteral("Kotłownia"));
    QCOMPARE(one.fields.contact, QStringLiteral("tel. 700"));
    QCOMPARE(Configurations(store).Get(entry)->installation, first);
    QCOMPARE(InstallationChanges::Of(InstallationChanges::Local(store, first)).last().by, QStringLiteral("Bartek"));
  }
}

void TestRegisterShared::restoredBackup() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    RegisterStore a(Local(QStringLiteral("a")));
    Fill(a, QStringLiteral("a"));
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  const QString dump = home_->filePath(QStringLiteral("backup.sql"));
  QString error;
  QVERIFY2(server_.Client(QStringLiteral("pg_dump"), database, {QStringLiteral("-f"), dump}, &error), qPrintable(error));
  {
    RegisterStore a(Local(QStringLiteral("a")));
    const QString uuid = Installations(a).BySite(QStringLiteral("a2"))->uuid;
    for (int i = 5; i < 7; ++i) {
      const EntryLabel label = Label(i, "+48600999" + QByteArray::number(i));
      Configurations(a).Keep(label, File(label, "99"), QStringLiteral("a"), uuid);
    }
  }
  QVERIFY(RegisterSync::Run(Local(QStringLiteral("a")), target).Complete());
  QCOMPARE(Count(server_, database, "configurations"), 7);
  // The server is restored from the backup taken before the last two entries.
  QVERIFY2(server_.Sql(QStringLiteral("postgres"),
                       {QStringLiteral("DROP DATABASE %1").arg(database), QStringLiteral("CREATE DATABASE %1").arg(database)},
                       &error),
           qPrintable(error));
  QVERIFY2(server_.Client(QStringLiteral("psql"), database,
                          {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), dump},
                          &error),
           qPrintable(error));
  QCOMPARE(Count(server_, database, "configurations"), 5);
  const SyncReport completed = RegisterSync::Run(Local(QStringLiteral("a")), target);
  QVERIFY2(completed.Complete(), qPrintable(completed.error));
  QVERIFY(!completed.notices.isEmpty());
  QCOMPARE(completed.sent.entries, 2);
  QCOMPARE(Count(server_, database, "configurations"), 7);
  QCOMPARE(Count(server_, database, "configuration_secrets"), 7);
  // Also when asked for: nothing is missing, so nothing is sent.
  SyncOptions full;
  full.full = true;
  const SyncReport again = RegisterSync::Run(Local(QStringLiteral("a")), target, full);
  QVERIFY2(again.Complete(), qPrintable(again.error));
  QCOMPARE(again.sent, PendingCount{});
  QCOMPARE(Count(server_, database, "configurations"), 7);
}

void TestRegisterShared::timeLimits() {
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  {
    SharedStore store(target);
    for (const char* setting : {"statement_timeout", "lock_timeout"})
      QCOMPARE(store.Row(QStringLiteral("SELECT current_setting(?)"), {QLatin1String(setting)})->at(0).toString(), QStringLiteral("10s"));
  }
  // Another session holds a lock on a table every sync reads: the sync ends with a message
  // after the lock time-out rather than waiting for the lock's whole length.
  const QString name = QStringLiteral("lock-holder");
  {
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    holder.setHostName(QStringLiteral("127.0.0.1"));
    holder.setPort(server_.Port());
    holder.setDatabaseName(database);
    holder.setUserName(QLatin1String(PostgresServer::Admin));
    QVERIFY(holder.open());
    QVERIFY(holder.transaction());
    QSqlQuery lock(holder);
    QVERIFY(lock.exec(QStringLiteral("LOCK TABLE register_notes IN ACCESS EXCLUSIVE MODE")));
    QElapsedTimer took;
    took.start();
    const SyncReport report = RegisterSync::Run(Local(QStringLiteral("a")), target);
    QVERIFY(!report.error.isEmpty());
    QVERIFY2(took.elapsed() < 3 * SharedStore::StatementTimeoutMs, qPrintable(QString::number(took.elapsed())));
    holder.rollback();
  }
  QSqlDatabase::removeDatabase(name);
}

namespace {

// Holds an exclusive lock on the table every sync reads first, until it ends.
class LockHolder {
 public:
  LockHolder(const PostgresServer& server, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(server.Port());
    db.setDatabaseName(database);
    db.setUserName(QLatin1String(PostgresServer::Admin));
    held_ = db.open() && db.transaction()
            && QSqlQuery(db).exec(QStringLiteral("LOCK TABLE register_notes IN ACCESS EXCLUSIVE MODE"));
  }
  ~LockHolder() {
    Release();
    QSqlDatabase::removeDatabase(name_);
  }
  bool Held() const { return held_; }
  void Release() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) {
      db.rollback();
      db.close();
    }
  }

 private:
  QString name_ = QUuid::createUuid().toString();
  bool held_ = false;
};

}  // namespace

void TestRegisterShared::lockHeld_data() {
  QTest::addColumn<int>("signal");  // 0: the background sync's owner goes away instead
  QTest::addColumn<int>("status");
  QTest::newRow("SIGINT") << int(SIGINT) << 130;
  QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
  QTest::newRow("window closed") << 0 << 0;
}

// A sync waiting for a lock another session holds ends at once when asked: velt-cli on a signal,
// with the server's transaction cancelled and the local register intact; the window's background
// sync within a second of the window closing, finishing by itself once the lock is gone.
void TestRegisterShared::lockHeld() {
  QFETCH(int, signal);
  QFETCH(int, status);
  const QString database = NewDatabase();
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  const QString dataHome = home_->filePath(QStringLiteral("data"));
  const RegisterStore::Options local{dataHome + QStringLiteral("/velt/register.sqlite"), 5000};
  {
    RegisterStore store(local);
    Fill(store, QStringLiteral("a"));
  }
  LockHolder lock(server_, database);
  QVERIFY(lock.Held());
  const auto waiting = [&] {
    return server_.Value(database, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'velt' "
                                                  "AND wait_event_type = 'Lock'")).toInt() > 0;
  };
  QElapsedTimer took;
  if (signal) {
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QLatin1String(RegisterChoice::Variable), target.Url());
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VELT_CLI_PATH), {QStringLiteral("register"), QStringLiteral("sync")});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), SharedStore::StatementTimeoutMs / 2);
    took.start();
    ::kill(pid_t(cli.processId()), signal);
    QVERIFY(cli.waitForFinished(SharedStore::StatementTimeoutMs / 2));
    QCOMPARE(cli.exitCode(), status);
  } else {
    auto* sync = new BackgroundSync(local, target);
    sync->Start();
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), SharedStore::StatementTimeoutMs / 2);
    took.start();
    delete sync;
  }
  QVERIFY2(took.elapsed() < 2 * BackgroundSync::StopWaitMs, qPrintable(QString::number(took.elapsed())));
  if (signal) {
    // The server saw the program go: nothing of it waits or was kept.
    QTRY_VERIFY_WITH_TIMEOUT(!waiting(), SharedStore::StatementTimeoutMs / 2);
    lock.Release();
    QCOMPARE(Count(server_, database, "configurations"), 0);
  } else {
    // The sync left running ends by itself, its work done, once the lock is gone.
    lock.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!waiting(), SharedStore::StatementTimeoutMs / 2);
  }
  RegisterStore store(local);
  QCOMPARE(Configurations(store).Count({}), 5);
  const SyncReport after = RegisterSync::Run(local, target);
  QVERIFY2(after.Complete(), qPrintable(after.error));
  QCOMPARE(Count(server_, database, "configurations"), 5);
}

QTEST_GUILESS_MAIN(TestRegisterShared)
#include "tst_register_shared.moc"
