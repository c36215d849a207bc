/*
 * Lets the operator pick a picture, scales it to the logo size for the preview, and writes it over
 * the logo file only on apply. Choosing changes memory alone: onOpenFile fills m_picture and sets
 * m_changed, and onSubmit reads both, so leaving the page without applying keeps the old logo.
 */
#include "settings/logoform.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "base/picturecheck.h"
#include "widgets/imglabel.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace {

const QSize kLogoSize(320, 90);

} // namespace

LogoForm::LogoForm(MoreSettingForm *parent) : NodeSubPage(parent, {tr("设置logo"), tr("返回"), {}, {}, {}})
{
    m_path = logoPath();
    auto *column = new QVBoxLayout;
    m_preview = new ImgLabel(this);
    m_preview->setObjectName(QStringLiteral("logoPreview"));
    m_preview->setMinimumSize(kLogoSize);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(tr("请使用分辨率为320x90的png,jpg,jpeg图片"), this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setMinimumHeight(20);
    column->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    auto *choose = new QPushButton(tr("选择图片"), this);
    choose->setObjectName(QStringLiteral("chooseButton"));
    auto *apply = new QPushButton(tr("应用"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    buttons->addWidget(choose);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    controls()->addLayout(column);

    m_preview->setBkStyle(QString(), QString(), m_path, QString(), 0);
    // Holds the current logo until another is chosen; as m_changed is still false, applying now
    // does not encode the file again.
    m_picture = checkedPicture(m_path);

    connect(choose, &QPushButton::clicked, this, &LogoForm::onOpenFile, Qt::QueuedConnection);
    // onSubmit is virtual, so naming the base method still runs the override below.
    connect(apply, &QPushButton::clicked, this, &NodeSubPage::onSubmit, Qt::QueuedConnection);
}

QString LogoForm::logoPath()
{
    return GlobalData::getResourcePath(QStringLiteral("./Resources/data/assets/img/logo.jpg"));
}

void LogoForm::onOpenFile()
{
    const QString file = Prompt::current()->openFileName(this, tr("选择图片"), QDir::homePath(),
                                                         Prompt::pictureFilter());
    // An empty name leaves the preview, the kept picture and m_changed as they were.
    if (file.isEmpty())
        return;
    QImage chosen;
    const PictureRead read = readCheckedPicture(file, &chosen);
    // A file that is no picture is ignored; one too large to decode is named.
    if (read == PictureRead::TooLarge)
        GlobalData::instance()->showInformation(tr("提示"), tr("加载底图失败，图片分辨率过大或者图片异常"),
                                                QMessageBox::Ok);
    if (read != PictureRead::Loaded)
        return;
    m_changed = true;
    // The proportions are given up to fill the frame: 640 x 360 is halved across and quartered
    // down to 320 x 90.
    m_picture = chosen.scaled(kLogoSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_preview->setImage(m_picture);
}

void LogoForm::onSubmit()
{
    if (m_changed && !m_picture.isNull()) {
        // Written beside the old file and renamed over it, so a failed write leaves the
        // old logo whole instead of a cut one.
        QSaveFile out(m_path);
        // The order matters: commit() runs only after a complete encode, and without it QSaveFile
        // discards its temporary file.
        if (!out.open(QIODevice::WriteOnly) || !m_picture.save(&out, "JPG") || !out.commit())
            qWarning() << "LogoForm: the logo was not written to" << m_path;
    }
    emit signalSubmit();
}
