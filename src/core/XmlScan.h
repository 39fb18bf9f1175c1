#pragma once

#include <QStringView>

// A plain pass over the text of an XML document from outside, made before Qt's reader is given
// it. That reader compares each attribute of an element with every one before it and looks a
// prefix up through every namespace declared around it, so a file of a few megabytes shaped for
// it costs minutes, and a document nested without end costs memory; one pass over the text with
// no recursion finds such a file in milliseconds. Each reader of outside XML states its bounds
// and words its own refusal.
struct XmlBounds
{
    int depth = 64;
    int attributes = 32; // on one element, namespace declarations included
    int namespaces = 64; // declared on an element and on those around it
    qint64 elements = 200000;
};

// The first place where the text goes beyond a bound, or holds a DOCTYPE declaration (refused
// before anything it declares could be expanded).
struct XmlExcess
{
    enum Kind { None, Doctype, Depth, Attributes, Namespaces, Elements };
    Kind kind = None;
    qsizetype offset = 0; // where the offending markup begins
    int line = 0; // its line, from 1

    explicit operator bool() const { return kind != None; }
};

// Text that is not well-formed is left to the reader, which stops at the first fault: the scan
// stops where the reader would.
XmlExcess scanXml(QStringView text, const XmlBounds &bounds);
