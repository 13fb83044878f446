/*
 * Drives the settings dialog with real clicks and compares what ends up in memory, in the settings
 * file, in the auto-start entry and in the program's own preferences. The home folder is shared by
 * the whole run, while each test row gets a new data folder. A row first stores its starting
 * state, then opens the dialog, toggles the boxes and leaves by one of three buttons. OK must
 * store the new state everywhere; the other two must leave the files byte for byte as they were.
 */
#include "autorun.h"
#include "globaldata.h"
#include "privatehome.h"
#include "programsettings.h"
#include "settingssecondverdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

namespace {

// Gives "(none)" for a file that cannot be opened, so a missing file and an empty one compare as
// different.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
    // A private home: GlobalData creates the documents folders, auto-start lives under its configuration.
    PrivateHome m_home;
    std::unique_ptr<QTemporaryDir> m_dataDir;

    QString autostartEntry() const { return m_home.filePath(".config/autostart/Brisqueland.desktop"); }
    QString preferences() const { return m_home.filePath(".config/VerdoClientAcc/preferences.ini"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
    }

    // Qt Test runs this before every data row, not just once per function. The auto-start entry
    // and the preferences live in the shared home, so a row that turned them on would otherwise
    // change the next row's start.
    void init()
    {
        m_dataDir = std::make_unique<QTemporaryDir>();
        QFile::remove(autostartEntry());
        QFile::remove(preferences());
    }

    void okAppliesTheChoicesAndCancelDropsThem_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("applied");
        QTest::newRow("OK turns all on") << false << "btnOK" << true;
        QTest::newRow("OK turns all off") << true << "btnOK" << true;
        QTest::newRow("cancel") << false << "btnCancel" << false;
        QTest::newRow("close button") << true << "btnExitW" << false;
    }

    // Every box is toggled, then the button is clicked.
    void okAppliesTheChoicesAndCancelDropsThem()
    {
        QFETCH(bool, before);
        QFETCH(QString, button);
        QFETCH(bool, applied);
        // The starting state has to be on disk before the GlobalData under test and the dialog are
        // built, as both are expected to show it.
        if (before) {
            GlobalData stored(m_dataDir->path());
            stored.m_bAutoLogin = true;
            stored.saveSettings();
            QVERIFY(setAutoRun(true));
            ProgramSettings own;
            own.setStartInTray(true);
            own.setDoNotDisturb(true);
        }
        GlobalData data(m_dataDir->path());
        // Taken before the dialog exists, so a write made merely by opening it or toggling a box
        // would show up after a cancel.
        const QByteArray settingsBefore = contentOf(data.settingsFilePath());
        const QByteArray entryBefore = contentOf(autostartEntry());
        const QByteArray preferencesBefore = contentOf(preferences());

        SettingsSecondVerDialog dialog(&data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *autoRun = dialog.findChild<QCheckBox *>("checkBoxAutoRun");
        const QList<QCheckBox *> boxes = {autoRun, dialog.findChild<QCheckBox *>("checkBoxAutoLogin"),
                                          dialog.findChild<QCheckBox *>("checkBoxStartInTray"),
                                          dialog.findChild<QCheckBox *>("checkBoxDoNotDisturb")};
        for (QCheckBox *box : boxes) {
            QVERIFY(box);
            QCOMPARE(box->isChecked(), before);
            // A screen reader tells them apart by name.
            QVERIFY(!box->accessibleName().isEmpty() || !box->text().isEmpty());
            // The click lands near the left edge, on the box itself. A check box reacts only over
            // its indicator and label, so the default click at the widget's centre could miss when
            // the label is short.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
            QCOMPARE(box->isChecked(), !before);
        }
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), applied ? QDialog::Accepted : QDialog::Rejected);
        // OK yields the toggled state, leaving otherwise the old one: the row "close button"
        // starts with true and must end with true, although all boxes showed false when it was
        // clicked.
        const bool expected = applied ? !before : before;
        QCOMPARE(data.m_bAutoLogin, expected);
        QCOMPARE(isAutoRunEnabled(), expected);
        if (!applied) {
            QCOMPARE(contentOf(data.settingsFilePath()), settingsBefore);
            QCOMPARE(contentOf(autostartEntry()), entryBefore);
            QCOMPARE(contentOf(preferences()), preferencesBefore);
            return;
        }
        const QJsonObject saved = QJsonDocument::fromJson(contentOf(data.settingsFilePath())).object();
        // The file holds a number, not a JSON boolean; QJsonValue(true) would not equal
        // QJsonValue(1).
        QCOMPARE(saved.value("isautologin"), QJsonValue(expected ? 1 : 0));
        // The program's own choices stay out of the file the service's other clients share.
        QTemporaryDir plainDir;
        // An untouched GlobalData saved elsewhere supplies the expected set of keys. Only the
        // names are compared, since the values may differ.
        GlobalData plain(plainDir.path());
        plain.saveSettings();
        QCOMPARE(saved.keys(), QJsonDocument::fromJson(contentOf(plain.settingsFilePath())).object().keys());
        QCOMPARE(ProgramSettings().startInTray(), expected);
        QCOMPARE(ProgramSettings().doNotDisturb(), expected);

        // What was confirmed is what the next start sees.
        GlobalData restarted(m_dataDir->path());
        QCOMPARE(restarted.m_bAutoLogin, expected);
        SettingsSecondVerDialog reopened(&restarted);
        QCOMPARE(reopened.findChild<QCheckBox *>("checkBoxAutoRun")->isChecked(), expected);
        QCOMPARE(reopened.findChild<QCheckBox *>("checkBoxAutoLogin")->isChecked(), expected);
        QCOMPARE(reopened.findChild<QCheckBox *>("checkBoxStartInTray")->isChecked(), expected);
        QCOMPARE(reopened.findChild<QCheckBox *>("checkBoxDoNotDisturb")->isChecked(), expected);
    }

    void dragsWithTheLeftButton()
    {
        GlobalData data(m_dataDir->path());
        SettingsSecondVerDialog dialog(&data);
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        dialog.move(100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Read back once the window is exposed, because a window manager may place it elsewhere
        // than the requested 100, 100.
        const QPoint start = dialog.pos();
        const QPoint inside(200, 130); // between the check boxes and the buttons: no child there

        const auto drag = [&](Qt::MouseButton button) {
            QTest::mousePress(&dialog, button, {}, inside);
            // Built by hand so that the event carries the held button in its button state, with
            // NoButton as its cause, as in a real move. It is sent directly and thus handled
            // before the release follows.
            QMouseEvent move(QEvent::MouseMove, inside + QPoint(40, 30), dialog.mapToGlobal(inside + QPoint(40, 30)),
                             Qt::NoButton, button, {});
            QApplication::sendEvent(&dialog, &move);
            QTest::mouseRelease(&dialog, button, {}, inside + QPoint(40, 30));
        };
        // The right button goes first and must move nothing, so both drags are measured from the
        // same start. From 100, 100 the left drag would end at 140, 130.
        drag(Qt::RightButton);
        QCOMPARE(dialog.pos(), start);
        drag(Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(40, 30));
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "tst_dialogs_settings.moc"
