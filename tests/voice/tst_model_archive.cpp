// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "support/voice_test_tools.h"
#include "voice/model_archive.h"
#include "voice/model_folder.h"

using namespace orvela;
using orvela::test::write_zip;
using Entry = orvela::test::ZipEntry;

namespace {

// Incompressible, so that a cut at some percentage of the archive falls inside its data.
QByteArray noise(int size)
{
    // The buffer starts uninitialized and is filled in 32-bit words, so size must be a multiple of
    // 4 or the last bytes stay undefined: 300000 / 4 gives 75000 words. The fixed seed makes each
    // call return the same bytes, which lets unpacks_a_model() compare an unpacked file with a
    // fresh noise(300000).
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Six of the seven entries are files, the number of ticks unpacks_a_model() expects. The am, conf
// and graph folders have no entry of their own, so the extraction has to create them from the file
// names. A change here must be carried over to model_tree().
QList<Entry> model_entries()
{
    return {
        {QStringLiteral("vosk-model-small-fr-0.22/"), {}, Entry::Type::Dir, {}},
        {QStringLiteral("vosk-model-small-fr-0.22/am/final.mdl"), noise(300000), Entry::Type::File, {}},
        {QStringLiteral("vosk-model-small-fr-0.22/conf/model.conf"),
         "--sample-frequency=16000\n",
         Entry::Type::File,
         {}},
        {QStringLiteral("vosk-model-small-fr-0.22/conf/mfcc.conf"),
         "--use-energy=false\n",
         Entry::Type::File,
         {}},
        {QStringLiteral("vosk-model-small-fr-0.22/graph/HCLr.fst"), "hclr", Entry::Type::File, {}},
        {QStringLiteral("vosk-model-small-fr-0.22/graph/Gr.fst"), "gr", Entry::Type::File, {}},
        {QStringLiteral("vosk-model-small-fr-0.22/README"), "French model\n", Entry::Type::File, {}},
    };
}

// The files of model_entries(), below the models folder, as tree() lists them.
QStringList model_tree()
{
    // Kept in the order of QStringList::sort(), since lists are compared element by element.
    // Capitals come before small letters: README precedes am, and Gr.fst precedes HCLr.fst.
    // Folders are listed as well as files.
    return {"vosk-model-small-fr-0.22",
            "vosk-model-small-fr-0.22/README",
            "vosk-model-small-fr-0.22/am",
            "vosk-model-small-fr-0.22/am/final.mdl",
            "vosk-model-small-fr-0.22/conf",
            "vosk-model-small-fr-0.22/conf/mfcc.conf",
            "vosk-model-small-fr-0.22/conf/model.conf",
            "vosk-model-small-fr-0.22/graph",
            "vosk-model-small-fr-0.22/graph/Gr.fst",
            "vosk-model-small-fr-0.22/graph/HCLr.fst"};
}

// A folder that holds what Vosk needs, with a big or a small model's graph.
void make_model(const QString& folder, bool big_graph = false)
{
    // The two sets differ in the graph only: a big model has the single HCLG.fst, a small one
    // needs both HCLr.fst and Gr.fst.
    const QStringList files =
        big_graph ? QStringList{"am/final.mdl", "conf/mfcc.conf", "graph/HCLG.fst"}
                  : QStringList{"am/final.mdl", "conf/mfcc.conf", "graph/HCLr.fst", "graph/Gr.fst"};
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        // QFile does not create parent folders, so am, conf and graph must exist before the open.
        // The same call creates the model's own folder when it is not there yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
}

// The model name handed to the functions under test. It must stay equal to the top folder spelled
// out in model_entries() and model_tree().
const QString kModel = QStringLiteral("vosk-model-small-fr-0.22");

// Every path below root, relative, sorted; links listed as "name -> target".
QStringList tree(const QString& root)
{
    QStringList found;
    // Hidden brings in dot names, so a temporary folder left behind by an extraction shows up in
    // the comparisons. System adds links whose target is gone. Links to folders are listed but not
    // entered, as FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Relative paths keep the expected lists independent of where the temporary folder was
        // created.
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        // A link gets the fixed suffix " -> link", whatever its target. An entry wrongly unpacked
        // as a link can therefore not match the plain path in an expected list.
        found << (it.fileInfo().isSymLink() ? rel + QStringLiteral(" -> link") : rel);
    }
    // The iterator gives no fixed order, so both sides of a comparison are sorted the same way.
    found.sort();
    return found;
}

} // namespace

// Lets a list of entries be stored in a QVariant, as the "entries" column of
// hostile_entries_data() needs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<orvela::test::ZipEntry>)

class TestModelArchive : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests by these slots and runs them in the order declared. A slot named
    // like a test plus _data fills its table first, then the test runs once for each row; renaming
    // one of a pair breaks the link.
    void sanitized_names_data();
    void sanitized_names();
    void unpacks_a_model();
    void hostile_entries_data();
    void hostile_entries();
    void damaged_archives_leave_nothing_data();
    void damaged_archives_leave_nothing();
    void replaces_an_empty_model_folder();
    void finds_model_folders();
    void a_model_needs_its_files_data();
    void a_model_needs_its_files();
    void the_models_folder_stays_the_users();
    void killed_extraction_is_cleared_at_the_next_start();
    void archive_far_larger_than_the_model_is_refused();
    void a_killed_download_is_cleared_at_the_next_start();
    void zip_is_checked_before_unpacking_data();
    void zip_is_checked_before_unpacking();
};

// Each row gives a raw entry name and the relative path that must remain of it. Parts are removed,
// not resolved, and both kinds of slash separate parts.
void TestModelArchive::sanitized_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "model/am/final.mdl"
                           << "model/am/final.mdl";
    QTest::newRow("parent parts") << "../../etc/passwd"
                                  << "etc/passwd";
    // The parent parts are dropped without taking the folder before them along: model/../../x
    // becomes model/x, where resolving the path would have climbed above model.
    QTest::newRow("parent in the middle") << "model/../../x"
                                          << "model/x";
    QTest::newRow("dot parts") << "./model/./conf"
                               << "model/conf";
    QTest::newRow("absolute") << "/etc/cron.d/x"
                              << "etc/cron.d/x";
    QTest::newRow("doubled separators") << "model//am///f"
                                        << "model/am/f";
    QTest::newRow("drive") << "C:\\Windows\\x.dll"
                           << "Windows/x.dll";
    // A drive prefix counts even when no separator follows it. Once "c:" is gone, "..\x" remains,
    // and dropping its parent part leaves "x".
    QTest::newRow("drive without separator") << "c:..\\x"
                                             << "x";
    QTest::newRow("backslashes") << "model\\..\\..\\x"
                                 << "model/x";
    QTest::newRow("UNC") << "\\\\server\\share\\x"
                         << "server/share/x";
    // When no usable part is left the result is an empty string, the same as for an empty name.
    // The "nameless" row of hostile_entries_data() passes such a name through a whole extraction.
    QTest::newRow("only dots") << "../.."
                               << "";
    QTest::newRow("only separators") << "///"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
    // Only parts that are exactly "." or ".." are dropped. Names that merely begin with dots or
    // contain them are ordinary names.
    QTest::newRow("dots inside a name stay") << "model/..hidden/a..b"
                                             << "model/..hidden/a..b";
    QTest::newRow("unicode") << "modèle/été.txt"
                             << "modèle/été.txt";
}

void TestModelArchive::sanitized_names()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(sanitize_archive_entry_name(name), expected);
}

void TestModelArchive::unpacks_a_model()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    // The archive lies inside the models folder itself here, so the extraction has to work beside
    // it and leave it in place. That is why the expected tree holds the zip as well.
    const QString zip = QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22.zip"));
    QVERIFY(write_zip(zip, model_entries()));

    int ticks = 0;
    QString error;
    QVERIFY2(extract_model_archive(zip, models, kModel, &error, [&] { ++ticks; }), qPrintable(error));
    // The callback's count matches the six file entries; the folder entry adds no tick.
    QCOMPARE(ticks, 6);
    QStringList expected = model_tree();
    expected << "vosk-model-small-fr-0.22.zip";
    // Appending is not enough: "." sorts before "/", so the zip belongs between the model's folder
    // and the first path inside it.
    expected.sort();
    QCOMPARE(tree(models), expected);
    QFile mdl(QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22/am/final.mdl")));
    QVERIFY(mdl.open(QIODevice::ReadOnly));
    // Compares the full content, so a file with the right name but missing or altered data fails
    // too.
    QCOMPARE(mdl.readAll(), noise(300000));
}

void TestModelArchive::hostile_entries_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QStringList>("expected");

    // The extra entries go after the complete model. Each row therefore also shows that an
    // unwanted entry does not keep the rest from being unpacked.
    const QStringList model = model_tree();
    auto with = [&](QList<Entry> extra) {
        QList<Entry> all = model_entries();
        all << extra;
        return all;
    };
    // For rows where an extra entry does end up inside the model. The list is sorted again because
    // the additions fall in the middle of the model's paths.
    auto plus = [&](QStringList extra) {
        QStringList all = model + extra;
        all.sort();
        return all;
    };

    // Names outside the model's folder, once made harmless, are not unpacked at all.
    QTest::newRow("zip slip") << with({{"../../escaped.txt", "x", Entry::Type::File, {}}}) << model;
    // Without its three parent parts the name reads vosk-model-small-fr-0.22/evil. That lies
    // inside the model's folder, so the file is unpacked there instead of being skipped.
    QTest::newRow("zip slip into the model")
        << with({{"vosk-model-small-fr-0.22/../../../evil", "x", Entry::Type::File, {}}})
        << plus({"vosk-model-small-fr-0.22/evil"});
    QTest::newRow("absolute name") << with({{"/tmp/orvela-absolute.txt", "x", Entry::Type::File, {}}})
                                   << model;
    QTest::newRow("drive name") << with({{"C:\\evil.dll", "x", Entry::Type::File, {}}}) << model;
    // A link entry is left out even when its own name lies inside the model, and the extraction
    // still succeeds.
    QTest::newRow("symlink out") << with(
                                        {{"vosk-model-small-fr-0.22/link", {}, Entry::Type::Symlink, "/etc"}})
                                 << model;
    // The link is skipped, so "up" becomes a real folder made for through.txt. Had the link to
    // ".." been created, the file would have landed one level above the model, and tree() would
    // list "up -> link".
    QTest::newRow("symlink then write through it")
        << with({{"vosk-model-small-fr-0.22/up", {}, Entry::Type::Symlink, ".."},
                 {"vosk-model-small-fr-0.22/up/through.txt", "x", Entry::Type::File, {}}})
        << plus({"vosk-model-small-fr-0.22/up", "vosk-model-small-fr-0.22/up/through.txt"});
    // This name has no usable part left after cleaning, so there is no path to unpack it to.
    QTest::newRow("nameless") << with({{"../", "x", Entry::Type::File, {}}}) << model;
}

void TestModelArchive::hostile_entries()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // The models folder sits two levels below the temporary folder. A name that climbs out of it
    // by one or two levels still lands where the checks below can see it.
    const QString app = dir.filePath(QStringLiteral("app"));
    const QString models = QDir(app).filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, entries));

    QString error;
    // Success is required on purpose: unwanted entries are skipped or renamed, and are not a
    // reason to refuse the whole archive.
    QVERIFY2(extract_model_archive(zip, models, kModel, &error), qPrintable(error));
    QCOMPARE(tree(models), expected);
    // Nothing beside the models folder, nothing at the absolute name.
    QCOMPARE(tree(app).filter(QRegularExpression(QStringLiteral("^(?!models)"))), QStringList());
    // The negative lookahead keeps only paths that start with neither "app" nor "model.zip", so an
    // empty result means nothing else appeared in the temporary folder.
    QCOMPARE(tree(dir.path()).filter(QRegularExpression(QStringLiteral("^(?!app|model\\.zip)"))),
             QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/orvela-absolute.txt")));
}

void TestModelArchive::damaged_archives_leave_nothing_data()
{
    // A percentage above 0 keeps that share of a good archive. With 0 the content is replaced by
    // the garbage column, which may itself be empty.
    QTest::addColumn<int>("cut_at_percent");
    QTest::addColumn<QByteArray>("garbage");

    QTest::newRow("cut in the first half") << 40 << QByteArray();
    // final.mdl is nearly all of the archive and comes near its start, so 95 percent still ends
    // inside its data, with every later entry gone.
    QTest::newRow("cut near the end") << 95 << QByteArray();
    QTest::newRow("not an archive") << 0 << QByteArray("<html>Not Found</html>");
    QTest::newRow("empty file") << 0 << QByteArray();
}

void TestModelArchive::damaged_archives_leave_nothing()
{
    QFETCH(int, cut_at_percent);
    QFETCH(QByteArray, garbage);

    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, model_entries()));
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (cut_at_percent > 0) {
        QVERIFY(file.resize(file.size() * cut_at_percent / 100));
    } else {
        // The file was only just opened, so writing starts at its first byte. With empty garbage
        // it simply stays at zero bytes.
        QVERIFY(file.resize(0));
        file.write(garbage);
    }
    file.close();

    QString error;
    QVERIFY(!extract_model_archive(zip, models, kModel, &error));
    QVERIFY(!error.isEmpty());
    // tree() lists hidden names too, so a temporary folder left in models would fail this as
    // surely as a half-written model.
    QCOMPARE(tree(models), QStringList());
    QCOMPARE(find_vosk_model_dir(dir.path(), models, QStringLiteral("vosk-model-small-fr-0.22")), QString());
}

// An empty folder with the model's name does not block the extraction, unlike one that holds
// anything, which the_models_folder_stays_the_users() covers. Presence is checked before and
// after, so the change is known to come from the unpacking.
void TestModelArchive::replaces_an_empty_model_folder()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22"))));
    QVERIFY(!model_folder_present(QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22"))));
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, model_entries()));

    QString error;
    QVERIFY2(extract_model_archive(zip, models, kModel, &error), qPrintable(error));
    QVERIFY(model_folder_present(QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22"))));
    QVERIFY(QFile::exists(QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22/am/final.mdl"))));
}

// The steps build on each other and must stay in this order. Each adds a candidate of higher rank
// than the one found before: first a name that merely resembles a French model, then the exact
// name beside the executable, then the exact name in the models folder.
void TestModelArchive::finds_model_folders()
{
    const QString name = QStringLiteral("vosk-model-small-fr-0.22");
    QTemporaryDir dir;
    const QString app = dir.path();
    const QString models = QDir(app).filePath(QStringLiteral("models"));

    // Nothing yet, and no models folder at all.
    QCOMPARE(find_vosk_model_dir(app, models, name), QString());

    // A model unpacked by hand beside the executable, found by its name; a folder with such a
    // name that holds no model is passed over.
    QVERIFY(QDir().mkpath(QDir(app).filePath(QStringLiteral("vosk-fr-notes"))));
    // The mixed case shows that capitals do not matter to the name rule. A big model is used here,
    // so the single-file graph is accepted by the search as well.
    make_model(QDir(app).filePath(QStringLiteral("Vosk-Model-FR-Big")), true);
    // This one holds a complete model too. The search must still pass over it, since its name has
    // no "fr".
    make_model(QDir(app).filePath(QStringLiteral("vosk-en")));
    QFile plain(QDir(app).filePath(QStringLiteral("vosk-fr.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QCOMPARE(find_vosk_model_dir(app, models, name), QDir(app).filePath(QStringLiteral("Vosk-Model-FR-Big")));

    // The exact name beside the executable comes before the name rule...
    make_model(QDir(app).filePath(name));
    QCOMPARE(find_vosk_model_dir(app, models, name), QDir(app).filePath(name));

    // ...and the exact name in the models folder before that, once it holds a model: empty, or
    // with a README only, it is passed over and counts as absent.
    QVERIFY(QDir().mkpath(QDir(models).filePath(name)));
    // The folder in models now exists but is empty, so the result must not move away from the one
    // beside the executable.
    QCOMPARE(find_vosk_model_dir(app, models, name), QDir(app).filePath(name));
    QVERIFY(!model_folder_present(QDir(models).filePath(name)));
    QFile file(QDir(models).filePath(name + QStringLiteral("/README")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("readme");
    file.close();
    QCOMPARE(find_vosk_model_dir(app, models, name), QDir(app).filePath(name));
    QVERIFY(!model_folder_present(QDir(models).filePath(name)));
    // Adds the model's files next to the README already there. The extra file does no harm; only
    // the presence of the needed ones changes the outcome.
    make_model(QDir(models).filePath(name));
    QCOMPARE(find_vosk_model_dir(app, models, name), QDir(models).filePath(name));
    QVERIFY(model_folder_present(QDir(models).filePath(name)));

    // A file with the model's name is not a model folder.
    QTemporaryDir other;
    QFile fake(QDir(other.path()).filePath(name));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.close();
    // The models folder given here does not exist, so the plain file is the sole candidate and the
    // result has to be empty.
    QCOMPARE(find_vosk_model_dir(other.path(), QDir(other.path()).filePath(QStringLiteral("models")), name),
             QString());
    QVERIFY(!model_folder_present(QDir(other.path()).filePath(name)));
}

void TestModelArchive::a_model_needs_its_files_data()
{
    // A model needs am/final.mdl, conf/mfcc.conf and a graph, which is either HCLG.fst or the pair
    // HCLr.fst and Gr.fst. The refused rows after the README take away one of these at a time.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("valid");
    QTest::newRow("small model") << QStringList{"am/final.mdl", "conf/mfcc.conf", "graph/HCLr.fst",
                                                "graph/Gr.fst"}
                                 << true;
    QTest::newRow("big model") << QStringList{"am/final.mdl", "conf/mfcc.conf", "graph/HCLG.fst"} << true;
    QTest::newRow("README only") << QStringList{"README"} << false;
    QTest::newRow("no acoustic model") << QStringList{"conf/mfcc.conf", "graph/HCLG.fst"} << false;
    QTest::newRow("no features setting") << QStringList{"am/final.mdl", "graph/HCLG.fst"} << false;
    QTest::newRow("no graph") << QStringList{"am/final.mdl", "conf/mfcc.conf"} << false;
    QTest::newRow("half a small graph")
        << QStringList{"am/final.mdl", "conf/mfcc.conf", "graph/Gr.fst"} << false;
}

// The folder search and the extraction take a folder only when it holds a model: the same
// rule, seen from both.
void TestModelArchive::a_model_needs_its_files()
{
    QFETCH(QStringList, files);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    // The archive itself is sound in every row, so a refusal can only come from the set of files
    // in it.
    QList<Entry> entries{{kModel + QStringLiteral("/"), {}, Entry::Type::Dir, {}}};
    for (const QString& file : files) {
        entries << Entry{kModel + QLatin1Char('/') + file, "content", Entry::Type::File, {}};
    }
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, entries));

    QString error;
    QCOMPARE(extract_model_archive(zip, models, kModel, &error), valid);
    // The error text is empty exactly when the extraction succeeds, so a caller can show it
    // without testing anything else.
    QCOMPARE(error.isEmpty(), valid);
    QCOMPARE(is_vosk_model_folder(QDir(models).filePath(kModel)), valid);
    QCOMPARE(find_vosk_model_dir(dir.path(), models, kModel).isEmpty(), !valid);
    if (!valid) {
        // Nothing of it stays.
        QCOMPARE(tree(models), QStringList());
        // The message must name the model's folder, so the user can tell which one was expected.
        QVERIFY2(error.contains(kModel), qPrintable(error));
    }
}

// The user's things in models/ are never replaced or deleted: entries of the archive beside
// the model are not unpacked, and a model folder that holds anything stops the extraction.
void TestModelArchive::the_models_folder_stays_the_users()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    // QVERIFY returns from the function it stands in, here the lambda alone: a failed open marks
    // the test as failed, but the lines after the call still run. The lambda must return void for
    // the macro to compile.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QDir(models).filePath(QStringLiteral("notes.txt")), "mine");
    write(QDir(models).filePath(QStringLiteral("other-model/am/final.mdl")), "mine");
    QList<Entry> entries = model_entries();
    // The first two entries carry the names of the user's files with other content. The third
    // folder merely begins with the model's name, so the name has to match as a whole path part; a
    // plain prefix test would let it in.
    entries << Entry{QStringLiteral("notes.txt"), "theirs", Entry::Type::File, {}}
            << Entry{QStringLiteral("other-model/am/final.mdl"), "theirs", Entry::Type::File, {}}
            << Entry{QStringLiteral("vosk-model-small-fr-0.22-extra/x"), "theirs", Entry::Type::File, {}};
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, entries));

    QString error;
    QVERIFY2(extract_model_archive(zip, models, kModel, &error), qPrintable(error));
    QStringList expected = model_tree();
    expected << "notes.txt"
             << "other-model"
             << "other-model/am"
             << "other-model/am/final.mdl";
    expected.sort();
    QCOMPARE(tree(models), expected);
    // The tree alone cannot show an overwritten file, as the paths would be the same, so the
    // content is read back.
    for (const QString& mine : {QStringLiteral("notes.txt"), QStringLiteral("other-model/am/final.mdl")}) {
        QFile file(QDir(models).filePath(mine));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    }

    // A model folder of the user's, even one without a model, is left exactly as it is.
    QVERIFY(QDir(QDir(models).filePath(kModel)).removeRecursively());
    write(QDir(models).filePath(kModel + QStringLiteral("/README")), "my notes");
    // This is the very archive that was accepted above. The README in the model's folder is the
    // only thing that can stop it now, although that folder holds no model.
    QVERIFY(!extract_model_archive(zip, models, kModel, &error));
    QVERIFY2(error.contains(QStringLiteral("existe déjà")), qPrintable(error));
    QCOMPARE(tree(QDir(models).filePath(kModel)), QStringList{"README"});
}

// A run killed while unpacking leaves its temporary folder in models/; the next start
// removes it, and only it.
void TestModelArchive::killed_extraction_is_cleared_at_the_next_start()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    // The leading dot and the "extraction-" prefix are what marks a folder as a leftover; the rest
    // stands for a random ending.
    const QString leftover = QDir(models).filePath(QStringLiteral(".extraction-AbC123"));
    QVERIFY(QDir().mkpath(QDir(leftover).filePath(QStringLiteral("vosk-model-small-fr-0.22/am"))));
    QFile part(QDir(leftover).filePath(QStringLiteral("vosk-model-small-fr-0.22/am/final.mdl")));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write(QByteArray(1024, 'm'));
    part.close();
    // The user's own things in models/ stay, whatever their names.
    const QString model = QDir(models).filePath(QStringLiteral("vosk-model-small-fr-0.22"));
    QVERIFY(QDir().mkpath(model));
    // Differs from a leftover by the missing dot, so a looser match on the name would delete it.
    QFile mine(QDir(models).filePath(QStringLiteral("extraction-notes.txt")));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();

    // One being written right now (younger than the age asked for) is left alone.
    QCOMPARE(remove_stale_model_extractions(models), 0);
    QVERIFY(QFileInfo(leftover).isDir());

    // With an age of 0 the folder made a moment ago is old enough. The result counts what was
    // removed: one leftover, and neither the model's folder nor the notes.
    QCOMPARE(remove_stale_model_extractions(models, 0), 1);
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo(model).isDir());
    QVERIFY(QFileInfo::exists(mine.fileName()));
    // A second pass finds nothing and returns 0, so it can be run at every start.
    QCOMPARE(remove_stale_model_extractions(models, 0), 0);
}

// A 40 MB model never unpacks to hundreds of MB: an archive that does is refused before it
// fills the disk, and nothing of it stays.
void TestModelArchive::archive_far_larger_than_the_model_is_refused()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(models));
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QList<Entry> entries = model_entries();
    // Zeros pack to almost nothing: a small download, 401 MiB once unpacked.
    entries << Entry{QStringLiteral("vosk-model-small-fr-0.22/graph/padding.bin"),
                     QByteArray(401 * 1024 * 1024, '\0'),
                     Entry::Type::File,
                     {}};
    QVERIFY(write_zip(zip, entries));
    // Frees the 401 MiB of zeros, 420,478,976 bytes, before the extraction runs.
    entries.clear();
    // Below 8 MiB, so the refusal that follows must come from the unpacked size and not from the
    // size of the download.
    QVERIFY(QFileInfo(zip).size() < 8 * 1024 * 1024);

    QString error;
    QVERIFY(!extract_model_archive(zip, models, kModel, &error));
    // The exact text is compared, because a refusal for another reason, such as a missing file,
    // would otherwise pass as well.
    QCOMPARE(error, QStringLiteral("Archive trop volumineuse pour un modèle vocal."));
    QCOMPARE(tree(models), QStringList());
}

void TestModelArchive::zip_is_checked_before_unpacking_data()
{
    // The damage column is a small code that the test below turns into changed bytes; "none"
    // matches no branch and leaves the archive as it was written.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem_part"); // empty: accepted

    QTest::newRow("whole") << "none"
                           << "";
    // A ZIP may end with a comment, so the last record is not bound to be the last bytes of the
    // file. The check has to look further back for it.
    QTest::newRow("with a comment") << "comment"
                                    << "";
    QTest::newRow("cut at the end") << "cut 99"
                                    << "incomplète";
    QTest::newRow("cut in the middle") << "cut 50"
                                       << "incomplète";
    // Here the record's signature is still in the file but the record is not complete, so finding
    // the signature alone must not be enough.
    QTest::newRow("cut in the last record") << "cut record"
                                            << "incomplète";
    QTest::newRow("directory offset past the file") << "offset"
                                                    << "incomplète";
    QTest::newRow("a web page") << "html"
                                << "page web";
    QTest::newRow("empty") << "empty"
                           << "vide";
    QTest::newRow("something else") << "other"
                                    << "pas une archive ZIP";
}

void TestModelArchive::zip_is_checked_before_unpacking()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem_part);

    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("model.zip"));
    QVERIFY(write_zip(zip, model_entries()));
    QFile file(zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // These four bytes open the ZIP's end record. The search runs from the end because the record
    // is the last thing in the file, while the same bytes could turn up by chance in the noise
    // before it.
    const qsizetype record = bytes.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    QVERIFY(record > 0);
    if (damage == QLatin1String("comment")) {
        const QByteArray comment(300, 'c');
        // The record stores the comment's length in two bytes, low byte first: 300 is 0x012c, so
        // 0x2c goes to offset 20 and 0x01 to offset 21. The length must match the bytes appended,
        // or the archive would count as damaged.
        bytes[record + 20] = char(comment.size() & 0xff);
        bytes[record + 21] = char(comment.size() >> 8);
        bytes += comment;
    } else if (damage.startsWith(QLatin1String("cut "))) {
        const QString at = damage.mid(4);
        // "cut 99" leaves "99" and keeps 99 percent of the bytes, while "cut record" keeps the
        // record's first 10 bytes of 22. The word has to be tested before toInt(), which would
        // turn it into 0.
        bytes.truncate(at == QLatin1String("record") ? record + 10 : bytes.size() * at.toInt() / 100);
    } else if (damage == QLatin1String("offset")) {
        // With this byte the offset is at least 0x7f000000, over two billion, in a file of some
        // 300 KB.
        bytes[record + 19] = char(0x7f); // the directory's offset, high byte
    } else if (damage == QLatin1String("html")) {
        // The page starts with a line break and spaces, so the check must look past blanks to
        // recognize it.
        bytes = "\n  <!DOCTYPE html><html><body>Maintenance</body></html>";
    } else if (damage == QLatin1String("empty")) {
        bytes.clear();
    } else if (damage == QLatin1String("other")) {
        bytes = QByteArray(5000, '\x1f');
    }
    // readAll() left the position at the end of the file. Shrinking to 0 brings it back to the
    // start, so the new bytes do not begin after a gap.
    QVERIFY(file.resize(0));
    file.write(bytes);
    file.close();

    const QString problem = zip_archive_problem(zip);
    // An empty problem_part demands no problem at all. It needs its own case, because contains()
    // with an empty string is true for any message.
    QVERIFY2(problem_part.isEmpty() ? problem.isEmpty() : problem.contains(problem_part),
             qPrintable(problem));
    if (problem.isEmpty()) {
        // What is accepted does unpack.
        const QString models = dir.filePath(QStringLiteral("models"));
        QString error;
        QVERIFY2(extract_model_archive(zip, models, kModel, &error), qPrintable(error));
    }
}

void TestModelArchive::a_killed_download_is_cleared_at_the_next_start()
{
    QTemporaryDir dir;
    const QString models = dir.filePath(QStringLiteral("models"));
    // Another model in the same folder, which the cleanup must not touch. Creating it also creates
    // the models folder.
    make_model(QDir(models).filePath(QStringLiteral("vosk-model-en")));
    // The finished archive not unpacked yet, and the temporary file of a download.
    for (const char* name : {"vosk-model-small-fr-0.22.zip", ".vosk-model-small-fr-0.22.zip.a1B2c3.part"}) {
        QFile file(QDir(models).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    const QStringList before = tree(models);
    // Both files count: the finished archive, and the hidden one whose name is the archive's
    // between a dot and a random part ending in ".part".
    QCOMPARE(remove_abandoned_model_downloads(models, kModel), 2);
    QStringList expected = before;
    // The expected list is the earlier one without the two files, so anything else that disappears
    // makes the comparison fail.
    expected.removeAll(QStringLiteral("vosk-model-small-fr-0.22.zip"));
    expected.removeAll(QStringLiteral(".vosk-model-small-fr-0.22.zip.a1B2c3.part"));
    QCOMPARE(tree(models), expected);
    QCOMPARE(remove_abandoned_model_downloads(models, kModel), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestModelArchive)
#include "tst_model_archive.moc"
