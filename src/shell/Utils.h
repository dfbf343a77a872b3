#pragma once
// Small shared helpers (global Utils, created first of all global objects): items of a comma
// text and bounded copies into fixed-size character fields of records.
#include <QString>

class TUtils {
public:
    // Item n (from 0) of a comma text; empty when there is no item n.
    static QString GetField(const QString &commaText, int n);
    // Clears n + 1 bytes of dest, copies at most n characters of source (up to its NUL) and
    // returns the length of the result. dest must hold n + 1 bytes.
    static int CopyText(char *dest, const char *source, int n);
    // The same for a text: UTF-8, never cut inside a character.
    static int CopyText(char *dest, const QString &source, int n);
    // Clears size bytes of dest and copies the smaller of count and size bytes of source.
    static void CopyBytes(void *dest, const void *source, int size, int count);
};

extern TUtils *Utils;
