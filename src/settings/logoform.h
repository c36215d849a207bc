#pragma once

#include "settings/moresettingform.h"

#include <QImage>
#include <QString>

class ImgLabel;

// The logo page: shows the logo picture file and replaces it with a chosen picture,
// squeezed to 320 x 90 and written as JPEG.
class LogoForm : public NodeSubPage
{
    Q_OBJECT
public:
    explicit LogoForm(MoreSettingForm *parent);

    static QString logoPath();
    ImgLabel *preview() const { return m_preview; }
    QImage picture() const { return m_picture; }
    bool changed() const { return m_changed; }

public slots:
    void onOpenFile();
    void onSubmit() override;

private:
    QString m_path;
    QImage m_picture;
    bool m_changed = false;
    ImgLabel *m_preview = nullptr;
};
