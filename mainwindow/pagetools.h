#pragma once

#include <QObject>

#include <memory>

class FindBar;
class GlobalData;
class QCefView;
class QPrinter;
class QWidget;

// The browser's everyday tools on the page and their keys: zoom (kept across runs), find, reload and print.
class PageTools final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageTools)
public:
    // The keys belong to window, so that they work while the page, or a frame in it, has the focus.
    PageTools(QWidget *window, QCefView *view, GlobalData *globalData);
    ~PageTools() override;

private:
    void stepZoom(int direction);
    void setZoom(double factor);
    void print();

    QWidget *m_window;
    QCefView *m_view;
    GlobalData *m_data;
    FindBar *m_findBar;
    std::unique_ptr<QPrinter> m_printer;
};
