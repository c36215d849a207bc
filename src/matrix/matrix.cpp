#include "matrix/matrix.h"

#include <cstring>

Matrix::Matrix(QWidget *parent) : WallWidget(parent)
{
    std::memset(&matrixInfo, 0, sizeof matrixInfo);
    std::memset(&audioData, 0, sizeof audioData);
    std::memset(&selectedSource, 0, sizeof selectedSource);
    wallType = 0;
    setObjectName(QStringLiteral("Matrix"));
}

void Matrix::setMatrixInfo(MatrixInfo info)
{
    log.add("setMatrixInfo", info.id, color);
    matrixInfo = info;
    wallId = info.id;
}

void Matrix::getAudioData(AudioStateInfo *out)
{
    if (out)
        *out = audioData;
}

int Matrix::getAudioMode() const
{
    return audioMode;
}

QString Matrix::getCurrentNodeIp() const
{
    return currentNodeIp;
}

int Matrix::getCurrentNodeModel() const
{
    return currentNodeModel;
}

void Matrix::getSelectedSourceInfo(SourceInfo *out)
{
    if (out && hasSelectedSource)
        *out = selectedSource;
}
