/*
 * Checks, row by row, whether GraphicsDevice::softwareDrawing picks software drawing from a list
 * of device nodes and a set of environment variables. Both inputs are passed in as arguments, so
 * the rows describe machines that need not exist. Without a graphics device the answer is
 * software, unless the user named a back-end; with one it is hardware, unless Mesa was told
 * otherwise.
 */
#include "graphicsdevice.h"

#include <QTest>

class TestGraphicsDevice : public QObject
{
    Q_OBJECT

private slots:
    void softwareDrawing_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("software");
        const QStringList gpu{"/dev/dri/card0", "/dev/dri/renderD128"};
        const QStringList none;
        QTest::newRow("graphics device") << gpu << QStringList() << false;
        QTest::newRow("NVIDIA's device only") << QStringList{"/dev/nvidia0"} << QStringList() << false;
        QTest::newRow("no device (virtual or remote screen)") << none << QStringList() << true;
        QTest::newRow("Mesa asked for software") << gpu << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << true;
        QTest::newRow("Mesa's software switch off") << gpu << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << false;
        QTest::newRow("user chose OpenGL, no device") << none << QStringList{"QSG_RHI_BACKEND=opengl"} << false;
        QTest::newRow("user chose Qt Quick's back-end") << none << QStringList{"QT_QUICK_BACKEND=software"} << false;
    }

    void softwareDrawing()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, environment);
        QFETCH(bool, software);
        QProcessEnvironment values;
        // Each entry is cut at its first equals sign: "QSG_RHI_BACKEND=opengl" becomes the name
        // QSG_RHI_BACKEND and the value opengl.
        for (const QString &entry : environment)
            values.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QCOMPARE(GraphicsDevice::softwareDrawing(nodes, values), software);
    }
};

QTEST_GUILESS_MAIN(TestGraphicsDevice)
#include "tst_graphicsdevice.moc"
