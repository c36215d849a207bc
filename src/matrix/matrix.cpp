#include "matrix/matrix.h"

#include <cstring>

Matrix::Matrix(QWidget *parent) : WallWidget(parent)
{
    std::memset(&matrixInfo, 0, sizeof matrixInfo);
    wallType = 0;
    setObjectName(QStringLiteral("Matrix"));
}

void Matrix::setMatrixInfo(MatrixInfo info)
{
    log.add("setMatrixInfo", info.id, color);
    matrixInfo = info;
    wallId = info.id;
}
