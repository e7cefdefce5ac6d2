/* Watches the X server for the first frame of a new top-level window, from
 * outside the program that draws it (bench/startup-vs-minimal.sh).
 *
 *   first_damage <width>x<height> <timeout ms>
 *
 * Subscribes to the creation of every child of the root window and to the
 * damage of each new one, prints "ready" once the server has the
 * subscription, then, at the first damage of a window of that size,
 * "<CLOCK_MONOTONIC ns> <window id>" and exits 0. Exits 1 when no such
 * frame comes in time. Qt's windows have no background the server would
 * paint, so the first damage is the program's first drawn frame. */
/* clock_gettime() and CLOCK_MONOTONIC are POSIX, outside plain ISO C. */
#define _POSIX_C_SOURCE 200809L

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long monotonic_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(int argc, char** argv)
{
    unsigned width = 0, height = 0;
    long timeout_ms = 0;
    if (argc != 3 || sscanf(argv[1], "%ux%u", &width, &height) != 2 || (timeout_ms = atol(argv[2])) <= 0) {
        fprintf(stderr, "usage: first_damage <width>x<height> <timeout ms>\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "first_damage: cannot connect to the X server\n");
        return 2;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        fprintf(stderr, "first_damage: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    const uint8_t damage_notify = ext->first_event + XCB_DAMAGE_NOTIFY;

    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(c, selected);
    if (error) {
        fprintf(stderr, "first_damage: cannot watch the root window (error %d)\n", error->error_code);
        return 2;
    }
    printf("ready\n");
    fflush(stdout);

    const long long deadline = monotonic_ns() + timeout_ms * 1000000LL;
    struct pollfd pfd = { xcb_get_file_descriptor(c), POLLIN, 0 };
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const xcb_create_notify_event_t* created = (const xcb_create_notify_event_t*)event;
                if (created->parent == root) {
                    /* Before the program can map it, let alone draw. A window
                     * gone meanwhile only sends an error event, ignored. */
                    xcb_damage_create(c, xcb_generate_id(c), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c);
                }
            } else if (type == damage_notify) {
                const long long now = monotonic_ns();
                const xcb_damage_notify_event_t* damaged = (const xcb_damage_notify_event_t*)event;
                if (damaged->geometry.width == width && damaged->geometry.height == height) {
                    printf("%lld %u\n", now, (unsigned)damaged->drawable);
                    fflush(stdout);
                    free(event);
                    xcb_disconnect(c);
                    return 0;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "first_damage: the X connection broke\n");
            return 1;
        }
        const long long left = (deadline - monotonic_ns()) / 1000000LL;
        if (left <= 0)
            break;
        poll(&pfd, 1, (int)left);
    }
    fprintf(stderr, "first_damage: no frame of a %ux%u window within %ld ms\n", width, height, timeout_ms);
    return 1;
}
