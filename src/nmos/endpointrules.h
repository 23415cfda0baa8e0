#pragma once

#include "nmos/endpointresource.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Which of a node's senders and receivers the operator is offered, under which label, and
// which audio and data endpoints go with a chosen video one: one set of rules for the lists a
// node gives and those a registry gives.
namespace EndpointRules {

// What a resource is listed by: its label, or its id where the label is empty.
QString listedLabel(const QString &id, const QString &label);

// What each of the resources listed together is listed by, in their order (ids and labels
// alike): its listedLabel(), and where several share one their id's last eight characters
// after it in brackets, all of their ids where even those are shared (ids are often made
// from a common stem), so that every path lists one node alike.
QStringList listedLabels(const QStringList &ids, const QStringList &labels);

struct Entry
{
    const EndpointResource *endpoint;
    // What the entry is listed by, by listedLabels() over the list's video endpoints.
    QString label;
};

// The video endpoints of one list, in its (id) order: a sender's flow, a receiver's own
// format decides; an endpoint of another format takes no label from a video one.
QVector<Entry> videoEntries(const QVector<EndpointResource> &endpoints);

struct Siblings
{
    QString audioId;
    QString dataId;
};

// The audio and data endpoints patched with the video one of this id: those of its
// BCP-002-01 group where it carries a group hint, else those of its device. Of several, the
// first by group role, then label, then id. None for an id the list lacks.
Siblings siblingsOf(const QVector<EndpointResource> &endpoints, const QString &videoId);

// Whether the other endpoint goes with the chosen one by the same rule: its group where the
// chosen one carries a group hint, else its device (an endpoint that names none has none).
bool belongsWith(const EndpointResource &chosen, const EndpointResource &other);

} // namespace EndpointRules
