#pragma once

#include "widgets/commonstackedwidget.h"

// The stack of a source tab's views: the page builder adds the preview strip (page 0)
// and the source tree (page 1). Painting, search and paging are the common stack's.
class SourceStackedWidget : public CommonStackedWidget
{
    Q_OBJECT
public:
    explicit SourceStackedWidget(QWidget *parent = nullptr);

    // The page element's "classify_index".
    int classifyIndex() const { return m_classifyIndex; }
    void setClassifyIndex(int index) { m_classifyIndex = index; }

private:
    int m_classifyIndex = 0;
};
