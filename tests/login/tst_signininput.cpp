#include "digitsvalidator.h"
#include "signininput.h"

#include <QTest>

// What the sign-in fields make of typed and pasted text, without a widget.
class TestSignInInput : public QObject
{
    Q_OBJECT

private slots:
    void digitsFieldsTakePastedNumbers_data()
    {
        QTest::addColumn<int>("maxDigits");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");
        const int phone = SignInInput::maxPhoneDigits;
        const int code = SignInInput::maxCodeDigits;
        QTest::newRow("typed digits") << phone << "1380000" << 7 << int(QValidator::Acceptable) << "1380000" << 7;
        QTest::newRow("empty") << phone << "" << 0 << int(QValidator::Intermediate) << "" << 0;
        QTest::newRow("pasted with spaces, dash, line break")
            << phone << "138 0000-0000\n"
            << 14 << int(QValidator::Acceptable) << "13800000000" << 11;
        QTest::newRow("pasted with CR LF and a tab") << phone << "\t13800000000\r\n"
                                                     << 14 << int(QValidator::Acceptable) << "13800000000" << 11;
        QTest::newRow("full-width space, en dash, no-break space")
            << phone << QString::fromUtf8("138\u30000000\u20130000\u00a0") << 14 << int(QValidator::Acceptable)
            << "13800000000" << 11;
        QTest::newRow("pasted into the middle: the cursor stays after the paste")
            << phone << "13 8-0000" << 4 << int(QValidator::Acceptable) << "1380000" << 3;
        QTest::newRow("twelfth digit") << phone << "138000000001" << 12 << int(QValidator::Invalid) << "138000000001"
                                       << 12;
        QTest::newRow("a page of digits")
            << phone << QString(10000, u'1') << 10000 << int(QValidator::Invalid) << QString(10000, u'1') << 10000;
        QTest::newRow("letters") << phone << "138abc" << 6 << int(QValidator::Invalid) << "138abc" << 6;
        QTest::newRow("country code") << phone << "+8613800000000" << 14 << int(QValidator::Invalid) << "+8613800000000"
                                      << 14;
        QTest::newRow("full-width digits") << phone << QString::fromUtf8("１３８") << 3 << int(QValidator::Invalid)
                                           << QString::fromUtf8("１３８") << 3;
        QTest::newRow("code with spaces") << code << " 123 456\n" << 9 << int(QValidator::Acceptable) << "123456" << 6;
        QTest::newRow("code, seventh digit") << code << "1234567" << 7 << int(QValidator::Invalid) << "1234567" << 7;
    }
    void digitsFieldsTakePastedNumbers()
    {
        QFETCH(int, maxDigits);
        QFETCH(QString, input);
        QFETCH(int, cursor);
        QFETCH(int, state);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);
        const DigitsValidator validator(maxDigits, nullptr);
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
