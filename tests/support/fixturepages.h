#pragma once

#include <QString>

class TestEnv;

// Copies the fixture page set (tests/fixtures/pages: fixture.projectui and all.json in
// "en") into env's working folder and returns the copied "en" folder; empty when the
// copy failed. Pictures the pages name are written into the copy by the test, never
// into the source tree.
QString copyFixturePages(const TestEnv &env);
