#ifndef SOAPCALLSTATE_H
#define SOAPCALLSTATE_H

// State a context keeps for its calls, as a plugin of the runtime: found by
// the plugin's name, which is compared as text (each deliverable compiles
// its own copy of the headers that use this), copied with the context and
// freed with it. Header only.

#include <stdsoap2.h>

#include <cstring>
#include <new>

namespace SoapCallState {

template <typename State, const char *Id>
struct Plugin
{
    static State *find(const struct soap *soap)
    {
        // Looked for on every value read: the name this copy registered is
        // met as the same pointer, compared as text only where another copy
        // registered it (a context has one plugin of a name).
        for (struct soap_plugin *p = soap->plugins; p; p = p->next) {
            if (p->id == Id)
                return static_cast<State *>(p->data);
        }
        for (struct soap_plugin *p = soap->plugins; p; p = p->next) {
            if (p->id && !std::strcmp(p->id, Id))
                return static_cast<State *>(p->data);
        }
        return nullptr;
    }

    // The context's state, set up afresh for a call; null when out of
    // memory.
    static State *fresh(struct soap *soap)
    {
        State *s = find(soap);
        if (!s) {
            if (soap_register_plugin_arg(soap, create, nullptr))
                return nullptr;
            s = find(soap);
            if (!s)
                return nullptr;
        }
        *s = State();
        return s;
    }

private:
    static void destroy(struct soap *, struct soap_plugin *plugin)
    {
        delete static_cast<State *>(plugin->data);
        plugin->data = nullptr;
    }

    static int copy(struct soap *, struct soap_plugin *to, struct soap_plugin *from)
    {
        to->data = new (std::nothrow) State(*static_cast<State *>(from->data));
        return to->data ? SOAP_OK : SOAP_EOM;
    }

    static int create(struct soap *, struct soap_plugin *plugin, void *)
    {
        plugin->id = Id;
        plugin->data = new (std::nothrow) State;
        if (!plugin->data)
            return SOAP_EOM;
        plugin->fcopy = copy;
        plugin->fdelete = destroy;
        return SOAP_OK;
    }
};

} // namespace SoapCallState

#endif
