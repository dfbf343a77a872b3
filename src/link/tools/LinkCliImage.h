#pragma once
// varomek-linkcli's image verbs: a block of a unit's words saved to a file, and a saved file
// collated with what the unit holds now, item by item as a definition file describes the block.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TWinComms;

struct TImageVerb {
    enum Kind { Save, Collate } kind = Save;
    int unit = 0;
    QByteArray address;
    int count = 0;              // words
    QString definition;         // collate only
    QString file;
};

// args as the tool got them after its options ("save 1 R000200 140 tool.img").
// -1: not an image verb; 0: parsed into verb; 2: bad arguments (said on stderr).
int ParseImageVerb(const QStringList &args, TImageVerb *verb);
// Exit code: 0 saved, or all items agree; 3 items differ; 1 a failed transfer or file write;
// 2 a file that cannot be used.
int RunImageVerb(TWinComms &comms, const TImageVerb &verb);
