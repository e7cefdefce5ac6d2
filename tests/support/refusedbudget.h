#ifndef REFUSEDBUDGET_H
#define REFUSEDBUDGET_H

// A context whose calls find no memory for their reply budget, without
// memory running out: two plugins of the budget's name on it. The runtime
// registers no plugin of a name it already holds with data, and looks from
// the list's head, where it meets one that has some; the budget looks first
// for its name as its own copy spells it (the same pointer), and meets there
// the other one, without data. So the budget has no state and none can be
// registered. Header only.
//
//     const char *name = RefusedBudget::registeredName(contextThatMadeACall);
//     RefusedBudget::install(soap, name);   // a call on soap now fails
//     RefusedBudget::remove(soap);          // and no longer

#include "soapreplybudget.h"

#include <stdsoap2.h>

#include <cstring>

namespace RefusedBudget {

namespace Detail {

struct Entry
{
    const char *id;
    void *data;
};

// Neither holds anything of its own to free.
inline void keep(struct soap *, struct soap_plugin *)
{
}

inline int create(struct soap *, struct soap_plugin *plugin, void *arg)
{
    const Entry *entry = static_cast<const Entry *>(arg);
    plugin->id = entry->id;
    plugin->data = entry->data;
    // The runtime registers no plugin without one.
    plugin->fdelete = keep;
    return SOAP_OK;
}

// The budget's name at an address no copy of the budget's code uses.
inline const char *spelledOtherwise()
{
    static char text[sizeof SoapReplyBudget::Detail::PluginId];
    std::memcpy(text, SoapReplyBudget::Detail::PluginId, sizeof text);
    return text;
}

} // namespace Detail

// The budget's name as the code that made the context's calls registered it
// (each deliverable has its own copy of that code); null before any call.
inline const char *registeredName(const struct soap *soap)
{
    for (const struct soap_plugin *p = soap->plugins; p; p = p->next) {
        if (p->id && !std::strcmp(p->id, SoapReplyBudget::Detail::PluginId))
            return p->id;
    }
    return nullptr;
}

// Calls on the context, whose code registers the budget as name, find no
// memory for the budget. False where the plugins are not in place: a budget
// already there, or no memory.
inline bool install(struct soap *soap, const char *name)
{
    static int some;
    Detail::Entry none{name, nullptr};
    Detail::Entry other{Detail::spelledOtherwise(), &some};
    if (soap_register_plugin_arg(soap, Detail::create, &none)
        || soap_register_plugin_arg(soap, Detail::create, &other))
        return false;
    const struct soap_plugin *first = soap->plugins;
    return first && first->id == other.id && first->next && first->next->id == name && !first->next->data;
}

// Unlinks and frees the plugins install put on the context.
inline void remove(struct soap *soap)
{
    for (struct soap_plugin **link = &soap->plugins; *link;) {
        struct soap_plugin *p = *link;
        if (p->fdelete != Detail::keep) {
            link = &p->next;
            continue;
        }
        *link = p->next;
        p->fdelete(soap, p);
        SOAP_FREE(soap, p);
    }
}

} // namespace RefusedBudget

#endif
