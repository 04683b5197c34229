// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logging.h"

#include "app/app_paths.h"

#include <QTest>

using namespace orvela;

using CategoryFn = const QLoggingCategory& (*)();
// The data tables carry the category accessor as a column value, and QtTest moves column values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(CategoryFn)

class TestLogging : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void category_is_named_after_its_subsystem_data() { categories_data(); }
    void category_is_named_after_its_subsystem();
    void warnings_show_and_debug_is_off_by_default_data() { categories_data(); }
    void warnings_show_and_debug_is_off_by_default();
    void debug_turned_on_by_the_readme_rule_data() { categories_data(); }
    void debug_turned_on_by_the_readme_rule();
    void one_subsystem_turned_on_alone_data() { categories_data(); }
    void one_subsystem_turned_on_alone();

private:
    static void categories_data();
};

// Filter rules are global to the process. QtTest calls this after each row, so the rules one row
// installs do not leak into the next.
void TestLogging::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
}

void TestLogging::categories_data()
{
    QTest::addColumn<CategoryFn>("category");
    QTest::addColumn<QString>("name");
    // The cast gives the cell exactly the type declared for the column, which QtTest compares when
    // the row is filled. The plain literal fits the QString column because QtTest converts it.
    QTest::newRow("app") << CategoryFn(&lc_app) << "orvela.app";
    QTest::newRow("media") << CategoryFn(&lc_media) << "orvela.media";
    QTest::newRow("library") << CategoryFn(&lc_library) << "orvela.library";
    QTest::newRow("browser") << CategoryFn(&lc_browser) << "orvela.browser";
    QTest::newRow("dashboard") << CategoryFn(&lc_dashboard) << "orvela.dashboard";
    QTest::newRow("playback") << CategoryFn(&lc_playback) << "orvela.playback";
    QTest::newRow("actions") << CategoryFn(&lc_actions) << "orvela.actions";
    QTest::newRow("voice") << CategoryFn(&lc_voice) << "orvela.voice";
    QTest::newRow("shell") << CategoryFn(&lc_shell) << "orvela.shell";
}

void TestLogging::category_is_named_after_its_subsystem()
{
    QFETCH(CategoryFn, category);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(category().categoryName()), name);
}

void TestLogging::warnings_show_and_debug_is_off_by_default()
{
    QFETCH(CategoryFn, category);
    // The program's own default when the environment sets nothing.
    qunsetenv("QT_LOGGING_RULES");
    // Expected to fill the variable just cleared. The value is copied out and the variable removed
    // again, so that only the rules set below decide the outcome.
    apply_environment_defaults();
    const QString defaults = QString::fromLocal8Bit(qgetenv("QT_LOGGING_RULES"));
    qunsetenv("QT_LOGGING_RULES");
    // With no rules to install, the checks below would judge Qt's built-in defaults instead of the
    // program's.
    QVERIFY(!defaults.isEmpty());
    // The environment variable separates rules with semicolons while setFilterRules() reads one
    // rule per line: "a=false;b=true" has to become two lines.
    QLoggingCategory::setFilterRules(QString(defaults).replace(u';', u'\n'));
    QVERIFY(category().isWarningEnabled());
    QVERIFY(category().isCriticalEnabled());
    QVERIFY(!category().isDebugEnabled());
}

void TestLogging::debug_turned_on_by_the_readme_rule()
{
    QFETCH(CategoryFn, category);
    // Where several rules match, the last one wins, so the broad "off" must come before the
    // narrower "on".
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\norvela.*.debug=true"));
    QVERIFY(category().isDebugEnabled());
}

void TestLogging::one_subsystem_turned_on_alone()
{
    QFETCH(CategoryFn, category);
    QFETCH(QString, name);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\norvela.library.debug=true"));
    // One comparison checks both directions: debug must be on in the library row and off in the
    // other eight.
    QCOMPARE(category().isDebugEnabled(), name == QLatin1String("orvela.library"));
}

// Rules from the environment outrank those set here, and CTest sets some: the registry reads
// them once, when the application object is made, so they are cleared before.
int main(int argc, char** argv)
{
    qunsetenv("QT_LOGGING_RULES");
    QCoreApplication app(argc, argv);
    TestLogging test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logging.moc"
