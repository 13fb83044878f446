// Benchmark floor: the least a Qt Widgets program does to show a sign-in dialog of the client's size.
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录"));
    dialog.resize(622, 430);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("手机号"), new QLineEdit(&dialog));
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("密码"), password);
    form->addRow(new QPushButton(QStringLiteral("登录"), &dialog));
    return dialog.exec();
}
