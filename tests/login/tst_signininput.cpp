/*
 * Table-driven checks of how sign-in text is cleaned or judged before use. Qt Test pairs each
 * function with the one of the same name ending in _data and runs it once per row, matching
 * fetched values to columns by name. The phone and code rows go through a PastedFieldValidator,
 * which edits text and cursor in place. The password rows call a static check that gives a yes or
 * no, so spaces in a password are not an error.
 */
#include "pastedfieldvalidator.h"
#include "signininput.h"

#include <QTest>

// What the sign-in fields make of typed and pasted text, without a widget.
class TestSignInInput : public QObject
{
    Q_OBJECT

private slots:
    void digitsFieldsTakePastedNumbers_data()
    {
        // Each row must stream its values in this column order and with these exact types, which
        // is why the validator states are cast to int.
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("digits");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");
        const int phone = SignInInput::maxPhoneDigits;
        const int code = SignInInput::maxCodeLength;
        QTest::newRow("typed digits") << phone << true << "1380000" << 7 << int(QValidator::Acceptable) << "1380000" << 7;
        // Intermediate rather than Invalid, so that a field can be cleared while editing.
        QTest::newRow("empty") << phone << true << "" << 0 << int(QValidator::Intermediate) << "" << 0;
        // The limit applies to the cleaned text: 14 characters come in, two separators and the
        // line break go, and the 11 digits left fit.
        QTest::newRow("pasted with spaces, dash, line break")
            << phone << true << "138 0000-0000\n"
            << 14 << int(QValidator::Acceptable) << "13800000000" << 11;
        QTest::newRow("pasted with CR LF and a tab") << phone << true << "\t13800000000\r\n"
                                                     << 14 << int(QValidator::Acceptable) << "13800000000" << 11;
        QTest::newRow("full-width space, en dash, no-break space")
            << phone << true << QString::fromUtf8("138\u30000000\u20130000\u00a0") << 14 << int(QValidator::Acceptable)
            << "13800000000" << 11;
        // The cursor moves back by the separators removed before it: of "13 8" one space goes, so
        // 4 becomes 3. The dash after it does not count.
        QTest::newRow("pasted into the middle: the cursor stays after the paste")
            << phone << true << "13 8-0000" << 4 << int(QValidator::Acceptable) << "1380000" << 3;
        QTest::newRow("twelfth digit") << phone << true << "138000000001" << 12 << int(QValidator::Invalid) << "138000000001"
                                       << 12;
        QTest::newRow("a page of digits")
            << phone << true << QString(10000, u'1') << 10000 << int(QValidator::Invalid) << QString(10000, u'1') << 10000;
        QTest::newRow("letters") << phone << true << "138abc" << 6 << int(QValidator::Invalid) << "138abc" << 6;
        // The plus sign is not dropped as a separator, so the text is refused.
        QTest::newRow("country code") << phone << true << "+8613800000000" << 14 << int(QValidator::Invalid) << "+8613800000000"
                                      << 14;
        // These are Unicode digits, so a test such as QChar::isDigit would wrongly let them in.
        QTest::newRow("full-width digits") << phone << true << QString::fromUtf8("１３８") << 3 << int(QValidator::Invalid)
                                           << QString::fromUtf8("１３８") << 3;
        QTest::newRow("code with spaces") << code << false << " 123 456\n" << 9 << int(QValidator::Acceptable) << "123456" << 6;
        QTest::newRow("code with letters") << code << false << "ab-12 34" << 8 << int(QValidator::Acceptable) << "ab1234"
                                           << 6;
        QTest::newRow("code, a page of it") << code << false << QString(10000, u'1') << 10000 << int(QValidator::Invalid)
                                            << QString(10000, u'1') << 10000;
    }
    void digitsFieldsTakePastedNumbers()
    {
        // QFETCH makes local copies, so validate can change input and cursor without touching the
        // row.
        QFETCH(int, maxLength);
        QFETCH(bool, digits);
        QFETCH(QString, input);
        QFETCH(int, cursor);
        QFETCH(int, state);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);
        const PastedFieldValidator validator(maxLength,
                                             digits ? PastedFieldValidator::Characters::Digits
                                                    : PastedFieldValidator::Characters::Any,
                                             nullptr);
        const int result = validator.validate(input, cursor);
        QCOMPARE(result, state);
        // A refused text is put back by the field; only an accepted one is shown as cleaned.
        if (state != QValidator::Invalid) {
            QCOMPARE(input, kept);
            QCOMPARE(cursor, keptCursor);
        }
    }

    void passwordLineBreaks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("lineBreak");
        QTest::newRow("plain") << "demo123" << false;
        QTest::newRow("spaces around and inside") << " demo 123 " << false;
        QTest::newRow("tab") << "demo\t123" << false;
        QTest::newRow("pasted with a newline") << "demo123\n" << true;
        QTest::newRow("pasted with CR LF") << "demo123\r\n" << true;
        QTest::newRow("carriage return alone") << "demo\r123" << true;
        // Looking for \r and \n alone is not enough: U+2028 counts too.
        QTest::newRow("Unicode line separator") << QString::fromUtf8("demo\u2028") << true;
    }
    void passwordLineBreaks()
    {
        QFETCH(QString, password);
        QFETCH(bool, lineBreak);
        QCOMPARE(SignInInput::hasLineBreak(password), lineBreak);
    }
};

QTEST_APPLESS_MAIN(TestSignInInput)
#include "tst_signininput.moc"
