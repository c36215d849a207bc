/*
 * Lets the operator edit an x and a y offset for one source in two spin boxes and stores the
 * result. The constructor builds the widgets, fills the boxes from the caller's two integers and
 * wires the two buttons. Submitting copies the boxes back through those pointers, adds a row to
 * the extension table and closes as accepted; quitting closes as rejected and writes nothing. The
 * pointers are kept, not the values, so the integers must still exist when the operator submits.
 */
#include "sources/setsourceextensiondlg.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "db/sourceextensiontable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The largest offsets an extension screen can have.
constexpr int kMaxX = 38400;
constexpr int kMaxY = 21600;

} // namespace

// Either pointer may be null: its box then starts at 0 and submit skips that write, but the row is
// still stored.
SetSourceExtensionDlg::SetSourceExtensionDlg(const QString &sourceId, int *x, int *y, QWidget *parent)
    : QDialog(parent), m_sourceId(sourceId), m_x(x), m_y(y)
{
    // Must come before setValue, as it sets the ranges. A new QSpinBox ends at 99, so an offset of
    // 1920 would be cut to 99; with the range set, only values outside it change, such as 40000 to
    // 38400 in the x box.
    setupUi();
    spinBox->setValue(m_x ? *m_x : 0);
    spinBox_2->setValue(m_y ? *m_y : 0);
    connect(pushButton_3, &QPushButton::clicked, this, &SetSourceExtensionDlg::onSubmitBtnClicked);
    connect(pushButton_4, &QPushButton::clicked, this, &SetSourceExtensionDlg::onQuitBtnClicked);
}

SetSourceExtensionDlg::~SetSourceExtensionDlg() = default;

void SetSourceExtensionDlg::setupUi()
{
    setObjectName(QStringLiteral("SetSourceExtensionDlg"));
    resize(537, 169);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    label_3 = new QLabel(this);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(label_3);

    horizontalLayout = addSpinRow("horizontalLayout", label, "label", spinBox, "spinBox", kMaxX);
    horizontalLayout_2 = addSpinRow("horizontalLayout_2", label_2, "label_2", spinBox_2, "spinBox_2", kMaxY);

    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    pushButton_3 = new QPushButton(this);
    pushButton_3->setObjectName(QStringLiteral("pushButton_3"));
    horizontalLayout_3->addWidget(pushButton_3);
    pushButton_4 = new QPushButton(this);
    pushButton_4->setObjectName(QStringLiteral("pushButton_4"));
    horizontalLayout_3->addWidget(pushButton_4);
    verticalLayout->addLayout(horizontalLayout_3);

    retranslateUi();
}

// The label and the box are passed by reference so that the member pointers are filled in here.
// verticalLayout must exist already, because the row is appended to it.
QHBoxLayout *SetSourceExtensionDlg::addSpinRow(const char *rowName, QLabel *&rowLabel, const char *labelName,
                                               QSpinBox *&box, const char *boxName, int maximum)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QString::fromLatin1(rowName));
    rowLabel = new QLabel(this);
    rowLabel->setObjectName(QString::fromLatin1(labelName));
    row->addWidget(rowLabel);
    box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setRange(0, maximum);
    row->addWidget(box);
    verticalLayout->addLayout(row);
    return row;
}

void SetSourceExtensionDlg::retranslateUi()
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SetSourceExtensionDlg", text); };
    setWindowTitle(tr("信号扩展屏设置"));
    label_3->setText(tr("显示偏移位置(扩展屏)"));
    label->setText(tr("坐标X"));
    label_2->setText(tr("坐标Y"));
    pushButton_3->setText(tr("确定"));
    pushButton_4->setText(tr("退出"));
}

void SetSourceExtensionDlg::onSubmitBtnClicked()
{
    // With either box empty the dialog stays open and nothing is written.
    if (spinBox->text().isEmpty() || spinBox_2->text().isEmpty()) {
        GlobalData::instance()->showInformation(tr("提示"), tr("坐标X和坐标Y不能为空!"), QMessageBox::Ok);
        return;
    }
    const int x = spinBox->value();
    const int y = spinBox_2->value();
    if (m_x)
        *m_x = x;
    if (m_y)
        *m_y = y;

    SourceExtensionInfo row;
    // Fields not set below reach the table as zero instead of leftover stack bytes.
    std::memset(&row, 0, sizeof row);
    setTextField(row.id, m_sourceId.toUtf8());
    row.rel_pos_x = x;
    row.rel_pos_y = y;
    // The table reports its own failure; the caller keeps the new offsets either way.
    SQLiteDB::SourceExtensionTable().add(row);
    accept();
}

void SetSourceExtensionDlg::onQuitBtnClicked()
{
    reject();
}

void SetSourceExtensionDlg::checkInputText(QString)
{
}
