/*
 * Checks that text put into a notification body is escaped, so that a desktop which reads markup
 * there shows the characters as written instead of bold type, links or pictures.
 */
#include "notificationtext.h"

#include <QTest>

class TestNotificationText : public QObject
{
    Q_OBJECT

private slots:
    void bodyShowsTheTextAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << "凭证 2024.xlsx"
                               << "凭证 2024.xlsx";
        QTest::newRow("bold") << "<b>x</b>.txt"
                              << "&lt;b&gt;x&lt;/b&gt;.txt";
        // Quotes stay as they are, since they have a meaning only inside a tag and no tag is left.
        QTest::newRow("link") << "<a href=\"http://127.0.0.2/\">点此</a>"
                              << "&lt;a href=\"http://127.0.0.2/\"&gt;点此&lt;/a&gt;";
        QTest::newRow("picture") << "<img src=\"http://127.0.0.2/p.png\"/>"
                                 << "&lt;img src=\"http://127.0.0.2/p.png\"/&gt;";
        // An ampersand is escaped even where it already starts an entity; otherwise the reader
        // would see "a&b".
        QTest::newRow("entity") << "a&amp;b"
                                << "a&amp;amp;b";
    }
    void bodyShowsTheTextAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, body);
        QCOMPARE(notificationBody(text), body);
    }
};

QTEST_GUILESS_MAIN(TestNotificationText)
#include "tst_notificationtext.moc"
