#include "sources/previewframe.h"

#include "sources/siganllistwidget.h"
#include "widgets/myqbutton.h"

PreviewFrame::PreviewFrame(QWidget *parent)
    : MyBaseWidget(parent)
    , m_listWidget(new SiganlListWidget(this))
    , m_nextBtn(new MyQButton(this))
    , m_prevBtn(new MyQButton(this))
{
}

PreviewFrame::~PreviewFrame() = default;

void PreviewFrame::setItemStyle(QString, QString, int, int) {}
void PreviewFrame::setFrameSize(int, int) {}
void PreviewFrame::setDirection(int) {}
void PreviewFrame::setShowItemNum(int) {}
void PreviewFrame::setPrevBtnText(QString, QString, QString) {}
void PreviewFrame::setPrevBtnPicture(QString, QString, QString, QString) {}
void PreviewFrame::setNextBtnText(QString, QString, QString) {}
void PreviewFrame::setNextBtnPicture(QString, QString, QString, QString) {}
void PreviewFrame::refresh() {}
void PreviewFrame::updateItemSize() {}
void PreviewFrame::searchText(QString) {}
void PreviewFrame::loadFirstPage(int, QString) {}
void PreviewFrame::startVisiblePreviews() {}
void PreviewFrame::stopAllPreviews() {}
int PreviewFrame::tileCount() const { return 0; }
PreviewItemWidget *PreviewFrame::tileAt(int) const { return nullptr; }
MyQLabel *PreviewFrame::labelAt(int) const { return nullptr; }
void PreviewFrame::onItemClicked(QListWidgetItem *) {}
void PreviewFrame::onPrevBtnClicked() {}
void PreviewFrame::onNextBtnClicked() {}
void PreviewFrame::onTimerOut() {}
