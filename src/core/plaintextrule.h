#pragma once

// How the program shows text: every label, the tool tip's and the message boxes' included,
// takes its text as plain text. Qt guesses by default (Qt::AutoText): a text whose first
// line looks like markup is rendered as rich text, and its text engine then loads every
// <img src=...> it names, past every picture check. Names come from outside (stored,
// fetched, a peer's, a page file's), so no label may guess. A label that shows markup the
// program wrote itself says so with setTextFormat(Qt::RichText) and never shows such a
// name; no label does today.
//
// The rule is an application event filter: a label is set to plain text when it is first
// polished, which Qt does before it lays out or paints it (the tool tip's label: before
// its text is set). Installed once at start, before any widget; a second call does nothing.
void installPlainTextRule();

// Whether the rule is in force in this application.
bool plainTextRuleInstalled();
