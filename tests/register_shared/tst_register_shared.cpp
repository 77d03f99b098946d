// The shared register on a real server of the test's own: its schema made once by many at once,
// a sync that adds nothing twice and resumes after a cut at any step or a stopped server, a
// wrong password and a silent host told in one message while the local register keeps the
// entry, a role denied the secrets, and one installation edited on two laptops.
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "configurations.h"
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
  installations.Edit(uuids[0], {prefix + QStringLiteral("0"), QStringLiteral("Hala główna"), {}, {}, {}}, prefix);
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
  void serverStopped();
  void connectionFailures();
  void offlinePause();
  void backgroundSync();
  void roleWithoutSecrets();
  void encryptionTold();
  void restartQuiet();
  void concurrentEdits_data();
  void concurrentEdits();

 private:
  // A new database with the schema, and the roles' rights on it.
  QString NewDatabase();
  QString LocalPath(const QString& laptop) const { return home_->filePath(laptop + QStringLiteral(".sqlite")); }
  RegisterStore::Options Local(const QString& laptop) const { return {LocalPath(laptop), 5000}; }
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
  const QString tables = QStringLiteral("installations, installation_edits, configurations, register_notes, register_version");
  if (!server_.Sql(database,
                   {QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1, configuration_secrets TO %2").arg(tables, QLatin1String(TechnicianRole)),
                    QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1 TO %2").arg(tables, QLatin1String(Reader)),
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
    QVERIFY2(store.SearchNotice().isEmpty(), qPrintable(store.SearchNotice()));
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
  // The shared register lists what the local one does, fields and newest configuration alike.
  RegisterView view(local, target);
  const RegisterView::Listing shared = view.Search(QStringLiteral("hala"), 10);
  QVERIFY(shared.source.shared);
  const QList<ListedInstallation> here = Installations(local).Search(QStringLiteral("hala"), 10);
  QCOMPARE(shared.installations.size(), here.size());
  for (int i = 0; i < here.size(); ++i) {
    QCOMPARE(shared.installations[i].installation.fields, here[i].installation.fields);
    QCOMPARE(shared.installations[i].latestConfiguration, here[i].latestConfiguration);
  }
}

void TestRegisterShared::cutOff_data() {
  QTest::addColumn<int>("cut");  // the step after which the sync is cut off, counted from 1
  // Batches of two: 2 of installations, 2 of edits, 3 of entries, each sent then noted.
  for (int step = 1; step <= 14; ++step)
    QTest::addRow("batch %d %s", (step + 1) / 2, step % 2 ? "sent" : "noted") << step;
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
    QVERIFY(!listing.source.shared);
    QCOMPARE(listing.source.notice, QLatin1String(RegisterView::OfflineNotice));
    QCOMPARE(listing.source.problem, report.error);
    qunsetenv("PGPASSWORD");
  }
  // Each failure tells its own cause.
  QVERIFY2(messages[0] != messages[1], qPrintable(messages.join(u'\n')));
}

void TestRegisterShared::offlinePause() {
  const QString database = NewDatabase();
  RegisterStore local(Local(QStringLiteral("a")));
  RegisterView view(local, server_.Target(QLatin1String(TechnicianRole), database));
  qputenv("PGPASSWORD", "not-the-password");
  QVERIFY(!view.Search({}, 10).source.shared);
  qunsetenv("PGPASSWORD");
  // A search typed right after is not held up by another attempt; one after a sync is not either.
  QVERIFY(!view.Search({}, 10).source.shared);
  view.Retry();
  QVERIFY(view.Search({}, 10).source.shared);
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
  QVERIFY(!sent.notice.isEmpty());
  QCOMPARE(Count(server_, database, "configurations"), 10);
  QCOMPARE(Count(server_, database, "configuration_secrets"), 5);
  // It lists everyone's installations; a secret it may not read is masked, with a notice.
  RegisterView readerView(b, reader);
  QCOMPARE(readerView.Search({}, 100).installations.size(), 6);
  const QString entry = Configurations(a).Newest({}, 1).first().uuid;
  const RegisterView::Entry masked = readerView.Shown(entry, Secrets::Shown);
  QVERIFY(masked.shown);
  QCOMPARE(masked.shown->record.value(ItemIndex::Pin), QByteArray(Configurations::Mask));
  QVERIFY(!masked.source.notice.isEmpty());
  const RegisterView::Entry shown = RegisterView(b, technician).Shown(entry, Secrets::Shown);
  QVERIFY(shown.shown);
  QCOMPARE(shown.shown->record, Configurations(a).Shown(entry, Secrets::Shown)->record);
  QCOMPARE(shown.shown->password, QByteArray("9876"));
}

// The state says whether the connection is encrypted, as the server tells; the test's server
// has none, and TLS asked of it is refused in Polish rather than done without.
void TestRegisterShared::encryptionTold() {
  const QString database = NewDatabase();
  RegisterStore local(Local(QStringLiteral("a")));
  const SharedTarget target = server_.Target(QLatin1String(TechnicianRole), database);
  const QString state = RegisterView(local, target).State();
  QVERIFY2(state.contains(QStringLiteral("połączony")) && state.contains(QStringLiteral("bez szyfrowania")), qPrintable(state));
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
  // Both laptops edit from the same installation; b's edit is the newer one.
  const auto edit = [&](const QString& laptop, const InstallationFields& fields, const QString& who, qint64 ms) {
    RegisterStore store(Local(laptop));
    Installations(store).Edit(uuid, fields, who);
    store.Run(QStringLiteral("UPDATE installation_edits SET edited_ms = ? WHERE rowid = (SELECT max(rowid) FROM installation_edits)"),
              {ms});
  };
  edit(QStringLiteral("a"), {made.site, QStringLiteral("Kotłownia A"), made.address, QStringLiteral("tel. 600"), {}},
       QStringLiteral("Ala"), 2'000'000'000'000);
  edit(QStringLiteral("b"), {made.site, QStringLiteral("Kotłownia B"), QStringLiteral("Polna 2"), {}, {}},
       QStringLiteral("Bartek"), 2'000'000'001'000);
  QStringList order{QStringLiteral("b"), QStringLiteral("a")};
  if (!newerFirst) std::reverse(order.begin(), order.end());
  for (const QString& laptop : order) {
    const SyncReport report = RegisterSync::Run(Local(laptop), target);
    QVERIFY2(report.Complete(), qPrintable(report.error));
  }
  RegisterStore a(Local(QStringLiteral("a")));
  RegisterView view(a, target);
  const RegisterView::Listing listing = view.Search(QStringLiteral("k-7"), 10);
  QCOMPARE(listing.installations.size(), 1);
  const Installation merged = listing.installations[0].installation;
  QCOMPARE(merged.fields, (InstallationFields{made.site, QStringLiteral("Kotłownia B"), QStringLiteral("Polna 2"),
                                              QStringLiteral("tel. 600"), {}}));
  QCOMPARE(merged.changedBy, QStringLiteral("Bartek"));
  // Every change is kept: who made it, and the value before and after.
  QStringList changes;
  for (const FieldChange& c : view.ChangesOf(uuid).changes)
    changes << QStringLiteral("%1 %2: %3 -> %4").arg(c.by, QLatin1String(c.field), c.before, c.after);
  QCOMPARE(changes, (QStringList{QStringLiteral("Ala site:  -> K-7"), QStringLiteral("Ala name:  -> Kotłownia"),
                                 QStringLiteral("Ala address:  -> Polna 1"),
                                 QStringLiteral("Ala name: Kotłownia -> Kotłownia A"),
                                 QStringLiteral("Ala contact:  -> tel. 600"),
                                 QStringLiteral("Bartek name: Kotłownia -> Kotłownia B"),
                                 QStringLiteral("Bartek address: Polna 1 -> Polna 2")}));
}

QTEST_GUILESS_MAIN(TestRegisterShared)
#include "tst_register_shared.moc"
