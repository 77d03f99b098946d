// The installations register: made for its owner only, texts and bytes kept exactly, searched and
// matched, the history folder imported once and whole, a damaged register left untouched while
// entries go to the folder, and several processes keeping entries at once.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "configurations.h"
#include "cp1250.h"
#include "entry_export.h"
#include "history_import.h"
#include "installations.h"
#include "native_name.h"
#include "register_choice.h"
#include "register_fault.h"
#include "register_file.h"
#include "register_keeper.h"
#include "register_schema.h"
#include "technician.h"

namespace {

constexpr char KeeperArgument[] = "keep-entries";
constexpr char CounterArgument[] = "count-entries";
constexpr char WriterArgument[] = "hold-write";
constexpr char FillerArgument[] = "fill-to-limit";

EntryLabel Label(qint64 minute, QByteArray phone1 = "+48600100200", QByteArray smsCentre = "+48501200777",
                 EntryKind kind = EntryKind::Read) {
  const QDateTime start(QDate(2025, 3, 14), QTime(10, 0), Qt::OffsetFromUTC, 3600);
  return {start.addSecs(minute * 60), kind, "/dev/ttyUSB0", QStringLiteral("VELT v 1.8"), phone1, smsCentre};
}

ConfigFile File(const EntryLabel& label, QByteArray pin = "1234") {
  ConfigRecord record = ConfigRecord::Default();
  record.setValue(ItemIndex::Phone1, label.phone1);
  record.setValue(ItemIndex::SmsCentre, label.smsCentre);
  record.setValue(ItemIndex::Pin, pin);
  return {"9876", record};
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each file of a folder with a digest of its bytes.
QStringList Snapshot(const QString& folder) {
  QStringList files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
    files << name + u' ' + QCryptographicHash::hash(Contents(folder + u'/' + name), QCryptographicHash::Sha1).toHex();
  return files;
}

QStringList Sites(const QList<ListedInstallation>& listed) {
  QStringList sites;
  for (const ListedInstallation& l : listed) sites << l.installation.fields.site;
  return sites;
}

int Mode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The child of concurrentProcesses: keeps `count` entries, each with a number of its own.
int KeepEntries(const QString& path, const QString& history, int count) {
  RegisterKeeper keeper({path, 30000}, history);
  for (int i = 0; i < count; ++i) {
    const EntryLabel label = Label(i, "+48" + QByteArray::number(QCoreApplication::applicationPid()) + '-' + QByteArray::number(i));
    QString warning;
    const std::optional<RegisterKeeper::Kept> kept = keeper.Keep(label, File(label), {}, &warning);
    if (!kept || kept->uuid.isEmpty()) {
      QTextStream(stderr) << warning << '\n';
      return 1;
    }
  }
  return 0;
}

// The child of busyAtFirstOpen: another program setting up the register, which has no
// write-ahead log yet, for `ms` milliseconds; says so on its standard output once it holds it.
int HoldWrite(const QString& path, int ms) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(path);
  QSqlQuery query(db);
  if (!db.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return 1;
  QTextStream(stdout) << "held" << Qt::endl;
  QThread::msleep(ms);
  query.exec(QStringLiteral("ROLLBACK"));
  return 0;
}

// The child of fileSizeLimit: keeps entries under a file-size limit, as `ulimit -f` sets, with
// the signal ignored as the programs do, until the register refuses one; prints its message.
int FillToLimit(const QString& path, qint64 limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit bound{rlim_t(limit), rlim_t(limit)};
  if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) return 2;
  try {
    RegisterStore store({path, 1000});
    Configurations configurations(store);
    for (int i = 0; i < 100000; ++i) configurations.Keep(Label(i), File(Label(i)), "T");
  } catch (const RegisterFault& fault) {
    QTextStream(stdout) << fault.message() << '\n';
    return 0;
  }
  return 1;
}

// The child of oneOpener: another program that opens the register, counts its entries and
// closes it (the last one out folds the write-ahead log into the file).
int CountEntries(const QString& path) {
  try {
    RegisterStore store({path, 30000});
    QTextStream(stdout) << Configurations(store).Count({}) << '\n';
    return 0;
  } catch (const RegisterFault& fault) {
    QTextStream(stderr) << fault.message() << '\n';
    return 1;
  }
}

}  // namespace

class TestRegister : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void privateFiles_data();
  void privateFiles();
  void roundTrip_data();
  void roundTrip();
  void search_data();
  void search();
  void newestFirst();
  void edits();
  void matching_data();
  void matching();
  void secretsMasked_data();
  void secretsMasked();
  void importKeepsEveryEntry();
  void exportLoadsAnywhere();
  void damagedFallsBack_data();
  void damagedFallsBack();
  void fallbackKeepsOwner_data();
  void fallbackKeepsOwner();
  void concurrentProcesses();
  void busyAtFirstOpen();
  void fileSizeLimit();
  void oneOpener();
  void addressWithoutPassword_data();
  void addressWithoutPassword();
  void tlsMode_data();
  void tlsMode();
  void technicianName();

 private:
  QString RegisterPath() const { return home_->path() + QStringLiteral("/data/velt/register.sqlite"); }
  QString HistoryPath() const { return home_->path() + QStringLiteral("/data/velt/history"); }
  RegisterStore& Store() {
    if (!store_) store_ = std::make_unique<RegisterStore>(RegisterStore::Options{RegisterPath(), 1000});
    return *store_;
  }

  // What another program counts in the register now; -1 when it failed.
  int CountElsewhere() const {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {CounterArgument, RegisterPath()});
    if (!child.waitForFinished(30000) || child.exitCode() != 0) return -1;
    return child.readAllStandardOutput().trimmed().toInt();
  }

  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<RegisterStore> store_;
};

void TestRegister::init() {
  home_ = std::make_unique<QTemporaryDir>();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->path() + QStringLiteral("/config")));
}

void TestRegister::cleanup() {
  store_.reset();
  home_.reset();
}

void TestRegister::privateFiles_data() {
  QTest::addColumn<int>("folderBefore");  // the mode of a folder that is there already; 0 for none
  QTest::addColumn<int>("folderAfter");
  QTest::newRow("made") << 0 << 0700;
  QTest::newRow("someone else's") << 0755 << 0755;
}

void TestRegister::privateFiles() {
  QFETCH(int, folderBefore);
  QFETCH(int, folderAfter);
  const QString folder = QFileInfo(RegisterPath()).path();
  if (folderBefore) {
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)) == 0);
  }
  QCOMPARE(Store().SchemaVersion(), RegisterSchema::CurrentVersion());
  QCOMPARE(Mode(folder), folderAfter);
  QCOMPARE(Mode(RegisterPath()), 0600);
  Installations(Store()).Add({"0412", {}, {}, {}, {}}, QStringLiteral("T"));
  QCOMPARE(Mode(RegisterPath() + QStringLiteral("-wal")), 0600);
  QCOMPARE(Store().Row(QStringLiteral("PRAGMA journal_mode")).value().at(0).toString(), QStringLiteral("wal"));
}

void TestRegister::roundTrip_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("bytes");  // a port and a telephone number
  QTest::newRow("quotes") << QStringLiteral("O'Brien \"Dom pod lipą `x`") << QByteArray("/dev/tty'\"");
  QTest::newRow("semicolons") << QStringLiteral("a; DROP TABLE installations; --") << QByteArray("/dev/x;y");
  QTest::newRow("percent and underscore") << QStringLiteral("50%_\\") << QByteArray("%s%n_");
  QTest::newRow("not UTF-8") << NameFromBytes("Gda\xf1sk \xff\xfe") << QByteArray("/dev/\xb9\xe6\xff\x01");
  QTest::newRow("Polish letters") << QStringLiteral("Łódź, ul. Żółta") << Cp1250::Encode(u"+48ŁÓDŹ").value();
}

void TestRegister::roundTrip() {
  QFETCH(QString, text);
  QFETCH(QByteArray, bytes);
  Installations installations(Store());
  const InstallationFields fields{text, text + u'1', text + u'2', text + u'3', text + u'4'};
  // A wildcard taken as one would find this one too.
  installations.Add({QStringLiteral("decoy 50x\\ O"), {}, {}, {}, {}}, QStringLiteral("T"));
  const QString uuid = installations.Add(fields, QStringLiteral("T"));
  QCOMPARE(installations.Get(uuid)->fields, fields);
  QCOMPARE(installations.BySite(text)->uuid, uuid);
  QCOMPARE(Sites(installations.Search(text, 10)), QStringList{text});
  QCOMPARE(Sites(Installations(Store(), 1).Search(text, 10)), QStringList{text});

  Configurations configurations(Store());
  EntryLabel label = Label(1, bytes, bytes);
  label.port = bytes;
  const QString entry = configurations.Keep(label, File(label), QStringLiteral("T"), uuid);
  const Configuration expected{entry, label, QStringLiteral("T"), uuid};
  QCOMPARE(configurations.Get(entry), expected);
  QCOMPARE(configurations.Newest({}, 10), QList<Configuration>{expected});
  QCOMPARE(*configurations.Bytes(entry), EncodeConfigFile(File(label)));
}

void TestRegister::search_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("sites");
  QTest::newRow("every one, latest visit first") << QString() << QStringList{"0412", "0007", "0100"};
  QTest::newRow("site") << QStringLiteral("041") << QStringList{"0412"};
  QTest::newRow("name, other case") << QStringLiteral("PIEKARNIA") << QStringList{"0007"};
  QTest::newRow("address, Polish capitals") << QStringLiteral("ŁĄKOWA") << QStringList{"0100"};
  QTest::newRow("contact") << QStringLiteral("Nowak") << QStringList{"0412", "0007"};
  QTest::newRow("short, read through") << QStringLiteral("eW") << QStringList{"0100"};
  QTest::newRow("short wildcard taken as itself") << QStringLiteral("%") << QStringList{};
  QTest::newRow("notes") << QStringLiteral("klucz u sąsiada") << QStringList{"0100"};
  QTest::newRow("telephone 1 of the newest") << QStringLiteral("600999") << QStringList{"0412"};
  QTest::newRow("telephone 3 of the newest") << QStringLiteral("+48700300") << QStringList{"0412"};
  QTest::newRow("SMS centre of the newest") << QStringLiteral("501200") << QStringList{"0412"};
  QTest::newRow("telephone of an older one") << QStringLiteral("600111") << QStringList{};
}

void TestRegister::search() {
  QFETCH(QString, text);
  QFETCH(QStringList, sites);
  Installations installations(Store());
  Configurations configurations(Store());
  const QString shop =
      installations.Add({"0412", "Sklep", "Polna 1", "Jan Nowak", {}}, QStringLiteral("T"));
  const QString bakery =
      installations.Add({"0007", "Piekarnia", "Leśna 2", "Anna Nowak", {}}, QStringLiteral("T"));
  installations.Add({"0100", "Szkoła", "Łąkowa 3", "Ewa Kowalska", "Klucz u sąsiada"}, QStringLiteral("T"));
  configurations.Keep(Label(1, "+48600111"), File(Label(1, "+48600111")), "T", shop);
  const EntryLabel other = Label(2, "+48600000", "+48601000310");
  configurations.Keep(other, File(other), "T", bakery);
  EntryLabel newest = Label(3, "+48600999", "+48501200777");
  ConfigFile file = File(newest);
  file.record.setValue(ItemIndex::Phone1 + 2, "+48700300400");
  configurations.Keep(newest, file, "T", shop);
  QCOMPARE(Sites(installations.Search(text, 50)), sites);
  QCOMPARE(Sites(installations.Search(text, 1)), sites.mid(0, 1));
  // Any text found counted as common: read through, not looked up in the index.
  QCOMPARE(Sites(Installations(Store(), 1).Search(text, 50)), sites);
}

void TestRegister::newestFirst() {
  Installations installations(Store());
  Configurations configurations(Store());
  const QString site = installations.Add({"0412", {}, {}, {}, {}}, QStringLiteral("A"));
  const QString a = configurations.Keep(Label(5), File(Label(5)), "A", site);
  const QString b = configurations.Keep(Label(5), File(Label(5)), "B");  // the same millisecond, kept later
  const QString c = configurations.Keep(Label(1), File(Label(1)), "C", site);
  auto uuids = [&](const ConfigurationScope& scope) {
    QStringList found;
    for (const Configuration& entry : configurations.Newest(scope, 10)) found << entry.uuid;
    return found;
  };
  QCOMPARE(uuids({}), (QStringList{b, a, c}));
  QCOMPARE(uuids(ConfigurationScope::Of(site)), (QStringList{a, c}));
  QCOMPARE(uuids({ConfigurationScope::Unassigned, {}}), QStringList{b});
  QCOMPARE(configurations.Newest({}, 1, 1).value(0).uuid, a);
  QCOMPARE(installations.Search({}, 1).value(0).technician, QStringLiteral("A"));

  configurations.Assign(b, site, QStringLiteral("A"));
  QCOMPARE(configurations.Count(ConfigurationScope::Of(site)), 3);
  QCOMPARE(installations.Search({}, 1).value(0).latestConfiguration, b);
  configurations.Assign(b, {}, QStringLiteral("A"));
  configurations.Assign(a, {}, QStringLiteral("A"));
  const ListedInstallation listed = installations.Search({}, 1).value(0);
  QCOMPARE(listed.latestConfiguration, c);
  QCOMPARE(listed.lastVisit, Label(1).time);
  QCOMPARE(listed.firmware, Label(1).firmware);
  QVERIFY_THROWS_EXCEPTION(RegisterFault, configurations.Assign(a, QStringLiteral("no such one"), QStringLiteral("A")));
  QCOMPARE(configurations.Get(a)->installation, QString());
}

void TestRegister::edits() {
  Installations installations(Store());
  const QString uuid = installations.Add({"0412", "Sklep", {}, {}, {}}, QStringLiteral("Anna"));
  installations.Add({"0413", {}, {}, {}, {}}, QStringLiteral("Anna"));
  installations.Edit(uuid, {2, {{}, "Sklep nocny", {}, {}, {}}}, QStringLiteral("Jan"));
  const Installation edited = *installations.Get(uuid);
  QCOMPARE(edited.createdBy, QStringLiteral("Anna"));
  QCOMPARE(edited.changedBy, QStringLiteral("Jan"));
  QVERIFY(edited.changed >= edited.created);
  QCOMPARE(Sites(installations.Search(QStringLiteral("nocny"), 10)), QStringList{"0412"});
  QVERIFY_THROWS_EXCEPTION(RegisterFault, installations.Edit(uuid, {1, {"0413", {}, {}, {}, {}}}, QStringLiteral("Jan")));
  QVERIFY_THROWS_EXCEPTION(RegisterFault, installations.Add({"0413", {}, {}, {}, {}}, QStringLiteral("Jan")));
  const auto count = Store().Row(QStringLiteral("SELECT count(*) FROM installation_edits WHERE installation = ?"), {uuid});
  QCOMPARE(count.value().at(0).toInt(), 2);
}

void TestRegister::matching_data() {
  QTest::addColumn<QByteArray>("phone1");
  QTest::addColumn<QByteArray>("smsCentre");
  QTest::addColumn<QString>("site");  // empty: nothing offered
  QTest::newRow("one installation") << QByteArray("+48600100200") << QByteArray("+48501200777") << "0412";
  QTest::newRow("another SMS centre") << QByteArray("+48600100200") << QByteArray("+48601000310") << QString();
  QTest::newRow("two installations") << QByteArray("+48600555") << QByteArray("+48501200777") << QString();
  QTest::newRow("an older configuration only") << QByteArray("+48600111") << QByteArray("+48501200777") << QString();
  QTest::newRow("an entry of none") << QByteArray("+48600777") << QByteArray("+48501200777") << QString();
  QTest::newRow("empty number") << QByteArray() << QByteArray("+48501200777") << QString();
}

void TestRegister::matching() {
  QFETCH(QByteArray, phone1);
  QFETCH(QByteArray, smsCentre);
  QFETCH(QString, site);
  Installations installations(Store());
  Configurations configurations(Store());
  const QStringList sites{"0412", "0007", "0100", "0200"};
  const QList<QByteArray> phones{"+48600100200", "+48600555", "+48600555", ""};
  for (int i = 0; i < sites.size(); ++i) {
    const QString uuid = installations.Add({sites[i], {}, {}, {}, {}}, QStringLiteral("T"));
    if (i == 0) configurations.Keep(Label(0, "+48600111"), File(Label(0, "+48600111")), "T", uuid);
    configurations.Keep(Label(i + 1, phones[i]), File(Label(i + 1, phones[i])), "T", uuid);
  }
  configurations.Keep(Label(9, "+48600777"), File(Label(9, "+48600777")), "T");
  const std::optional<QString> found = configurations.MatchingInstallation(phone1, smsCentre);
  QCOMPARE(found ? installations.Get(*found)->fields.site : QString(), site);
}

void TestRegister::secretsMasked_data() {
  QTest::addColumn<bool>("shown");
  QTest::newRow("hidden") << false;
  QTest::newRow("asked for") << true;
}

void TestRegister::secretsMasked() {
  QFETCH(bool, shown);
  Configurations configurations(Store());
  const ConfigFile file = File(Label(1), "4321");
  const QString uuid = configurations.Keep(Label(1), file, "T");
  const ShownConfiguration view = *configurations.Shown(uuid, shown ? Secrets::Shown : Secrets::Hidden);
  QCOMPARE(view.password, shown ? file.password : QByteArray(Configurations::Mask));
  QCOMPARE(view.record.value(ItemIndex::Pin), shown ? QByteArray("4321") : QByteArray(Configurations::Mask));
  QCOMPARE(view.record.value(ItemIndex::Phone1), file.record.value(ItemIndex::Phone1));
}

void TestRegister::importKeepsEveryEntry() {
  const HistoryStore history(HistoryPath());
  QString failure;
  const QByteArray longNumber(60, '7');  // cut to fit the name
  QList<EntryLabel> labels{Label(1), Label(1), Label(2, longNumber), Label(3, "+48600", "", EntryKind::BeforeFirmware)};
  for (const EntryLabel& label : labels) QVERIFY(history.Keep(label, File(label), &failure));
  // A damaged entry is kept as it is; a file velt did not name is no entry.
  QFile damaged(history.PathOf(EntryFileName(Label(4))));
  QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("gcf and not much else") > 0);
  damaged.close();
  QFile foreign(history.PathOf(QStringLiteral("notes.txt")));
  QVERIFY(foreign.open(QIODevice::WriteOnly) && foreign.write("x") > 0);
  foreign.close();
  const QStringList before = Snapshot(HistoryPath());

  std::unique_ptr<RegisterStore> store = OpenRegister({RegisterPath(), 1000}, HistoryPath());
  Configurations configurations(*store);
  QString listing;
  const QList<ListedEntry> listed = history.List(&listing);
  QVERIFY2(listing.isEmpty(), qPrintable(listing));
  QCOMPARE(configurations.Count({}), listed.size());
  const QList<Configuration> kept = configurations.Newest({}, 100);
  for (int i = 0; i < listed.size(); ++i) {
    QCOMPARE(kept[i].uuid, HistoryImport::EntryUuid(listed[i].fileName));
    QCOMPARE(*configurations.Bytes(kept[i].uuid), Contents(history.PathOf(listed[i].fileName)));
  }
  QCOMPARE(kept[2].label.phone1, longNumber);
  QCOMPARE(Snapshot(HistoryPath()), before);

  QCOMPARE(HistoryImport::ImportIfChanged(*store, HistoryPath()), std::nullopt);
  const ImportReport again = HistoryImport::Import(*store, HistoryPath());
  QCOMPARE(again.imported, 0);
  QCOMPARE(again.present, listed.size());
  QCOMPARE(configurations.Count({}), listed.size());
}

void TestRegister::exportLoadsAnywhere() {
  Configurations configurations(Store());
  const EntryLabel label = Label(7, "+48 600;'%");
  const QString uuid = configurations.Keep(label, File(label), "T");
  QString error;
  bool present = true;
  const QString folder = home_->path();
  QCOMPARE(ExportEntry(configurations, uuid, folder, &error, &present), EntryFileName(label));
  QVERIFY(!present);
  const QByteArray bytes = Contents(folder + u'/' + EntryFileName(label));
  QCOMPARE(bytes, *configurations.Bytes(uuid));
  QCOMPARE(DecodeConfigFile(bytes), File(label));
  QCOMPARE(ParseEntryFileName(EntryFileName(label))->label, label);
  // Exported again: the file there is the entry's.
  QCOMPARE(ExportEntry(configurations, uuid, folder, &error, &present), EntryFileName(label));
  QVERIFY(present);
  // Another file of its name is kept, the entry gets a copy's name.
  QFile other(folder + u'/' + EntryFileName(label));
  QVERIFY(other.open(QIODevice::WriteOnly) && other.write("other") == 5);
  other.close();
  QCOMPARE(ExportEntry(configurations, uuid, folder, &error, &present), EntryFileName(label, 2));
  QVERIFY(!present);
  QCOMPARE(Contents(folder + u'/' + EntryFileName(label)), QByteArray("other"));
  QCOMPARE(ExportEntry(configurations, QStringLiteral("unknown"), folder, &error, &present), std::nullopt);
}

void TestRegister::damagedFallsBack_data() {
  QTest::addColumn<QString>("damage");
  QTest::addColumn<int>("kind");
  QTest::newRow("not a database") << "text" << int(RegisterFault::Kind::Damaged);
  QTest::newRow("truncated") << "truncate" << int(RegisterFault::Kind::Damaged);
  QTest::newRow("locked too long") << "lock" << int(RegisterFault::Kind::Busy);
  QTest::newRow("of a newer velt") << "newer" << int(RegisterFault::Kind::Newer);
}

void TestRegister::damagedFallsBack() {
  QFETCH(QString, damage);
  QFETCH(int, kind);
  {
    // Pages enough that the last one belongs to entries, not to the installations written below.
    Configurations configurations(Store());
    RegisterStore::Transaction transaction(Store());
    for (int i = 0; i < 300; ++i) configurations.Keep(Label(i), File(Label(i)), "T");
    if (damage == u"newer") Store().Run(QStringLiteral("UPDATE register_version SET version = version + 1"));
    transaction.Commit();
    store_.reset();
  }
  QFile file(RegisterPath());
  if (damage == u"text") {
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(5000, 'x')) > 0);
    file.close();
  } else if (damage == u"truncate") {
    QVERIFY(file.resize(file.size() - 4096));  // its last page lost
  }
  QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
  locker.setDatabaseName(RegisterPath());
  if (damage == u"lock") QVERIFY(locker.open() && QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));
  const QByteArray before = Contents(RegisterPath());

  try {
    RegisterStore store({RegisterPath(), 100});
    Installations(store).Add({"0412", {}, {}, {}, {}}, QStringLiteral("T"));
    QFAIL("written");
  } catch (const RegisterFault& fault) {
    QCOMPARE(int(fault.kind()), kind);
    QVERIFY(fault.message().contains(RegisterPath()));
  }
  RegisterKeeper keeper({RegisterPath(), 100}, HistoryPath());
  QString warning;
  const std::optional<RegisterKeeper::Kept> kept = keeper.Keep(Label(1000), File(Label(1000)), {}, &warning);
  QVERIFY(kept);
  QCOMPARE(kept->file, HistoryStore(HistoryPath()).PathOf(EntryFileName(Label(1000))));
  QVERIFY(warning.contains(kept->file));
  QCOMPARE(Contents(RegisterPath()), before);

  if (damage == u"lock") {
    // Once free, the register takes the next entry and the one kept meanwhile.
    QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
    QVERIFY(keeper.Keep(Label(1001), File(Label(1001)), {}, &warning).value().uuid.size() > 0);
    QCOMPARE(warning, QString());
    QCOMPARE(Configurations(*keeper.Store(&warning)).Count({}), 302);
  }
  locker.close();
  locker = {};
  QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

void TestRegister::fallbackKeepsOwner_data() {
  QTest::addColumn<bool>("known");  // whether the register knows the entry's installation
  QTest::newRow("its installation") << true;
  QTest::newRow("an installation this register lacks") << false;
}

// An entry kept in the folder while the register was busy comes back with its technician and,
// when the register knows it, its installation.
void TestRegister::fallbackKeepsOwner() {
  QFETCH(bool, known);
  const QString site = Installations(Store()).Add({"0412", {}, {}, {}, {}}, QStringLiteral("T"));
  const QString installation = known ? site : QUuid::createUuid().toString(QUuid::WithoutBraces);
  store_.reset();
  Technician::SetName(QStringLiteral("Jan Serwisant"));
  const auto restore = qScopeGuard([] { Technician::SetName({}); });
  RegisterKeeper keeper({RegisterPath(), 100}, HistoryPath());
  QString warning;
  {
    QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
    locker.setDatabaseName(RegisterPath());
    QVERIFY(locker.open() && QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));
    const std::optional<RegisterKeeper::Kept> kept = keeper.Keep(Label(1), File(Label(1)), installation, &warning);
    QVERIFY2(kept && !kept->file.isEmpty(), qPrintable(warning));
    QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
    locker.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("locker"));

  QVERIFY(keeper.Keep(Label(2), File(Label(2)), {}, &warning));
  const std::optional<Configuration> back =
      Configurations(Store()).Get(HistoryImport::EntryUuid(EntryFileName(Label(1))));
  QVERIFY(back);
  QCOMPARE(back->technician, QStringLiteral("Jan Serwisant"));
  QCOMPARE(back->installation, known ? site : QString());
  QCOMPARE(Configurations(Store()).Count(ConfigurationScope::Of(site)), known ? 1 : 0);
}

void TestRegister::concurrentProcesses() {
  constexpr int Processes = 8, Entries = 50;
  QList<QProcess*> children;
  for (int i = 0; i < Processes; ++i) {
    auto* child = new QProcess(this);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {KeeperArgument, RegisterPath(), HistoryPath(), QString::number(Entries)});
    children << child;
  }
  for (QProcess* child : children) {
    QVERIFY(child->waitForFinished(60000));
    QCOMPARE(child->exitCode(), 0);
  }
  QCOMPARE(Configurations(Store()).Count({}), Processes * Entries);
  QVERIFY(!QFileInfo::exists(HistoryPath()));
}

// A register opened for the first time while another program sets it up: the engine refuses at
// once, without its wait; opening tries again for the busy time-out.
void TestRegister::busyAtFirstOpen() {
  RegisterFile::Prepare(RegisterPath());
  QProcess writer;
  writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  writer.start(QCoreApplication::applicationFilePath(), {WriterArgument, RegisterPath(), QStringLiteral("500")});
  QVERIFY(writer.waitForReadyRead(30000));
  QCOMPARE(writer.readLine().trimmed(), QByteArray("held"));
  RegisterKeeper keeper({RegisterPath(), 10000}, HistoryPath());
  QString warning;
  RegisterStore* store = keeper.Store(&warning);
  QVERIFY2(store, qPrintable(warning));
  Installations(*store).Add({"0412", {}, {}, {}, {}}, QStringLiteral("T"));
  QVERIFY(writer.waitForFinished(30000));
  QCOMPARE(writer.exitCode(), 0);
}

// A register that the file-size limit keeps from growing says so, naming its file, and opens
// whole afterwards.
void TestRegister::fileSizeLimit() {
  Installations(Store()).Add({"0412", {}, {}, {}, {}}, QStringLiteral("T"));
  store_.reset();
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {FillerArgument, RegisterPath(), QString::number(256 * 1024)});
  QVERIFY(child.waitForFinished(60000));
  QCOMPARE(child.exitCode(), 0);
  const QString message = QString::fromUtf8(child.readAllStandardOutput());
  QVERIFY2(message.contains(QStringLiteral("plik za duży")) && message.contains(RegisterPath()), qPrintable(message));
  QVERIFY2(!message.contains(QStringLiteral("I/O")), qPrintable(message));
  QCOMPARE(Installations(Store()).Count(), 1);
  QVERIFY(Configurations(Store()).Count({}) > 0);
}

// A store opened and closed beside one that keeps writing (the window and its background sync)
// leaves the writer's locks in place: another program that opens and closes the register does
// not fold away the log the writer still writes into, and every entry stays.
void TestRegister::oneOpener() {
  Configurations configurations(Store());
  configurations.Keep(Label(0), File(Label(0)), "T");
  for (int round = 1; round <= 3; ++round) {
    {
      RegisterStore second({RegisterPath(), 1000});
      QCOMPARE(Configurations(second).Count({}), round);
    }
    QCOMPARE(CountElsewhere(), round);
    configurations.Keep(Label(round), File(Label(round)), "T");
  }
  QCOMPARE(CountElsewhere(), 4);
}

void TestRegister::addressWithoutPassword_data() {
  QTest::addColumn<QString>("address");
  // The password's parts: "Qz7" and "Wk9", with what separates them.
  QTest::newRow("#") << "postgresql://anna:Qz7#Wk9@db.firma.pl/velt";
  QTest::newRow("/") << "postgresql://anna:Qz7/Wk9@db.firma.pl/velt";
  QTest::newRow("?") << "postgresql://anna:Qz7?Wk9@db.firma.pl/velt";
  QTest::newRow("space") << "postgresql://anna:Qz7 Wk9@db.firma.pl/velt";
  QTest::newRow("@") << "postgresql://anna:Qz7@Wk9@db.firma.pl/velt";
  QTest::newRow(":") << "postgresql://anna:Qz7:Wk9@db.firma.pl:5433/velt";
  QTest::newRow("percent-encoded @") << "postgresql://anna:Qz7%40Wk9@db.firma.pl/velt";
  QTest::newRow("percent-encoded /") << "postgres://anna:Qz7%2FWk9@db.firma.pl/velt";
  QTest::newRow("bad percent") << "postgresql://anna:Qz7%zzWk9@db.firma.pl/velt";
  QTest::newRow("no user") << "postgresql://:Qz7Wk9@db.firma.pl/velt";
  QTest::newRow("host with a space") << "postgresql://anna:Qz7Wk9@db firma.pl/velt";
  QTest::newRow("parameter") << "postgresql://anna@db.firma.pl/velt?password=Qz7&Wk9";
  QTest::newRow("parameter after sslmode") << "postgresql://anna@db.firma.pl/velt?sslmode=require&password=Qz7#Wk9";
  QTest::newRow("parameter's name encoded") << "postgresql://anna@db.firma.pl/velt?pass%77ord=Qz7Wk9";
  QTest::newRow("no scheme's slashes") << "postgresql:anna:Qz7Wk9@db.firma.pl/velt";
}

// A refused address is repeated without its password, however written; of one that does not
// parse, nothing after the user name, and never the parser's own text.
void TestRegister::addressWithoutPassword() {
  QFETCH(QString, address);
  QString error;
  QVERIFY(!RegisterChoice::Parse(address, &error));
  QVERIFY(!RegisterChoice::Use(address, &error));
  for (const char* part : {"Qz7", "Wk9", "source was", "Invalid"}) QVERIFY2(!error.contains(QLatin1String(part)), qPrintable(error));
  if (!QUrl(address, QUrl::StrictMode).isValid()) QVERIFY2(!error.contains(QStringLiteral("firma")), qPrintable(error));
  QVERIFY2(error.contains(QStringLiteral("postgres")), qPrintable(error));
  qputenv(RegisterChoice::Variable, address.toUtf8());
  const RegisterChoice::Choice choice = RegisterChoice::Current();
  qunsetenv(RegisterChoice::Variable);
  QVERIFY(!choice.shared);
  QVERIFY2(!choice.problem.contains(QStringLiteral("Qz7")) && !choice.problem.contains(QStringLiteral("Wk9")),
           qPrintable(choice.problem));
}

void TestRegister::tlsMode_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("mode");  // asked of the server; empty: the client library's own
  QTest::newRow("a server on the network") << "postgresql://anna@db.firma.pl/velt" << "require";
  QTest::newRow("an address on the network") << "postgresql://anna@192.168.1.20/velt" << "require";
  QTest::newRow("looks like the loopback") << "postgresql://anna@127.0.0.1.firma.pl/velt" << "require";
  QTest::newRow("IPv6 on the network") << "postgresql://anna@[2001:db8::1]/velt" << "require";
  QTest::newRow("chosen") << "postgresql://anna@db.firma.pl/velt?sslmode=verify-full" << "verify-full";
  QTest::newRow("chosen off") << "postgresql://anna@db.firma.pl/velt?sslmode=disable" << "disable";
  QTest::newRow("loopback") << "postgresql://anna@127.0.0.1/velt" << "";
  QTest::newRow("loopback, other address") << "postgresql://anna@127.1.2.3:5433/velt" << "";
  QTest::newRow("localhost") << "postgresql://anna@LocalHost/velt" << "";
  QTest::newRow("IPv6 loopback") << "postgresql://anna@[::1]/velt" << "";
}

void TestRegister::tlsMode() {
  QFETCH(QString, address);
  QFETCH(QString, mode);
  QString error;
  const std::optional<SharedTarget> target = RegisterChoice::Parse(address, &error);
  QVERIFY2(target, qPrintable(error));
  QCOMPARE(target->TlsMode(), mode);
  SharedTarget socket = *target;
  socket.host = QStringLiteral("/var/run/postgresql");
  QCOMPARE(socket.TlsMode(), target->sslmode);
}

void TestRegister::technicianName() {
  const QString system = Technician::Name();
  QVERIFY(!system.isEmpty());
  Technician::SetName(QStringLiteral("Jan Serwisant"));
  QCOMPARE(Technician::Name(), QStringLiteral("Jan Serwisant"));
  Configurations configurations(Store());
  QString warning;
  RegisterKeeper keeper({RegisterPath(), 1000}, HistoryPath());
  const QString uuid = keeper.Keep(Label(1), File(Label(1)), {}, &warning).value().uuid;
  QCOMPARE(configurations.Get(uuid)->technician, QStringLiteral("Jan Serwisant"));
  Technician::SetName({});
  QCOMPARE(Technician::Name(), system);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 5 && qstrcmp(argv[1], KeeperArgument) == 0)
    return KeepEntries(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
  if (argc == 4 && qstrcmp(argv[1], WriterArgument) == 0)
    return HoldWrite(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
  if (argc == 4 && qstrcmp(argv[1], FillerArgument) == 0)
    return FillToLimit(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
  if (argc == 3 && qstrcmp(argv[1], CounterArgument) == 0) return CountEntries(QString::fromLocal8Bit(argv[2]));
  TestRegister test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_register.moc"
