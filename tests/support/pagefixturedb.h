#pragma once

// The database that page tests build their pages on: fresh files from the schema with
// one 2 x 2 wall whose cells are bound to decoders on 127.0.0.21 .. 127.0.0.24, one
// matrix with a bound output and one without, three encoder sources and two scenes of
// the wall. Header only, like the other row builders: the test links the database layer.
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/sourcetable.h"
#include "db/wallnodetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "dbtestutil.h"
#include "sourcerows.h"
#include "wallrows.h"

#include <cstring>

struct PageFixtureDb : FreshDb
{
    static constexpr int kWallId = 7;
    static constexpr int kMatrixWithOutput = 3;
    static constexpr int kMatrixWithoutOutput = 4;

    // Stores every row; true when all were stored.
    bool fill() const
    {
        // The administrator, user 0, to whom walls, matrices and sources are granted.
        if (mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', 'x')") != 0)
            return false;
        if (!addWall(kWallId, "Wall A") || !addMatrix(kMatrixWithOutput, "Matrix M", "127.0.0.31")
            || !addMatrix(kMatrixWithoutOutput, "Matrix N", nullptr))
            return false;
        for (int n = 1; n <= 3; ++n) {
            const DataQRM_Source_DevInfo row = encoderRow(n);
            if (SQLiteDB::SourceTable().add(&row, 0) != 0)
                return false;
        }
        return SQLiteDB::WallSceneTable().Create_Scene(kWallId, 1, "Scene 1", 0) == 0
               && SQLiteDB::WallSceneTable().Create_Scene(kWallId, 2, "Scene 2", 0) == 0;
    }

    // A 2 x 2 wall of 1920 x 1080 cells split into a 2 x 2 grid, each cell bound to a
    // decoder on 127.0.0.21 .. 127.0.0.24.
    static bool addWall(int id, const char *name, int sort = 0)
    {
        WallData wall = wall2x2(id, name);
        wall.sort = sort;
        wall.hz = 60;
        wall.place_id = 1;
        wall.grid_tw = 3840;
        wall.grid_th = 2160;
        if (SQLiteDB::WallTable().insertOne(&wall) != 0)
            return false;
        for (int cell = 0; cell < 4; ++cell) {
            const QByteArray ip = "127.0.0." + QByteArray::number(21 + cell);
            if (SQLiteDB::WallNodeTable().addWallNode(id, ip.constData(), cell / 2, cell % 2) != 0)
                return false;
        }
        return true;
    }

    // A matrix of place 1; output names the address of its one bound output, or none.
    static bool addMatrix(int id, const char *name, const char *output)
    {
        MatrixInfo matrix;
        std::memset(&matrix, 0, sizeof matrix);
        matrix.id = id;
        std::strncpy(matrix.name, name, sizeof matrix.name - 1);
        matrix.row = 2;
        matrix.col = 2;
        matrix.place_id = 1;
        if (SQLiteDB::MatrixTable().insertOne(matrix) != 0)
            return false;
        if (!output)
            return true;
        MatrixOutputInfo bound;
        std::memset(&bound, 0, sizeof bound);
        bound.wall_id = id;
        std::strncpy(bound.ip, output, sizeof bound.ip - 1);
        bound.width = 1920;
        bound.height = 1080;
        return SQLiteDB::MatrixOutputTable().bindOne(bound) == 0;
    }

    // Encoder n on 127.0.0.(40 + n).
    static DataQRM_Source_DevInfo encoderRow(int n)
    {
        return encoderChannelRow("src-" + QByteArray::number(n), "Encoder " + QByteArray::number(n),
                                 "127.0.0." + QByteArray::number(40 + n), n);
    }
};
