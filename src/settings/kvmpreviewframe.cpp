/*
 * Wraps one KvmPreviewWidget without margins and hands calls and its close signal through. Set the
 * stream type and source before startPreview, which uses both.
 */
#include "settings/kvmpreviewframe.h"

#include "settings/kvmpreviewwidget.h"

#include <QVBoxLayout>

KvmPreviewFrame::KvmPreviewFrame(QWidget *parent) : QFrame(parent)
{
    resize(806, 459);
    // Scoped to the frame, so the title bar's label keeps its own see-through background.
    setStyleSheet(QStringLiteral("KvmPreviewFrame { background-color: rgb(255, 255, 255); }"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_widget = new KvmPreviewWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_widget);
    connect(m_widget, &KvmPreviewWidget::signalHide, this, &KvmPreviewFrame::signalHide);
}

KvmPreviewFrame::~KvmPreviewFrame()
{
    // The child still exists here, as the QWidget destructor deletes it later. Its own destructor
    // calls stopPreview again, which then returns at once.
    disconnect(m_widget, &KvmPreviewWidget::signalHide, this, &KvmPreviewFrame::signalHide);
    m_widget->stopPreview();
}

void KvmPreviewFrame::setStreamType(int streamType)
{
    m_widget->setStreamType(streamType);
}

void KvmPreviewFrame::setSourceInfo(SourceInfo source)
{
    m_widget->setSourceInfo(source);
}

void KvmPreviewFrame::startPreview()
{
    m_widget->startPreview();
}
