#include "sources/setsourceextensiondlg.h"

SetSourceExtensionDlg::SetSourceExtensionDlg(const QString &sourceId, int *x, int *y, QWidget *parent)
    : QDialog(parent), m_sourceId(sourceId), m_x(x), m_y(y)
{
}

SetSourceExtensionDlg::~SetSourceExtensionDlg() = default;

void SetSourceExtensionDlg::setupUi() {}
void SetSourceExtensionDlg::retranslateUi() {}
void SetSourceExtensionDlg::onSubmitBtnClicked() {}
void SetSourceExtensionDlg::onQuitBtnClicked() { reject(); }
void SetSourceExtensionDlg::checkInputText(QString) {}
