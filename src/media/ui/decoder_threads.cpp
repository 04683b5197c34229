// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/decoder_threads.h"

#include <gst/gst.h>
#include <gst/gsttracer.h>

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstring>

#include "app/logging.h"

namespace orvela {

namespace {

// Hooks into GStreamer's element creation to set the thread count of software video decoders and
// shorten the queue named videoQueue. limit_decoder_threads registers on_element_new, which puts a
// probe on a matching decoder's sink pad. When caps reach that pad, on_decoder_event reads the
// picture size, sets max-threads from decoder_threads_for and records the choice. The record is
// shared between the threads that push events and callers of last_decoder_thread_choice, so both
// sides take the mutex.
QMutex g_choice_mutex;
std::optional<DecoderThreadChoice> g_last_choice;

constexpr guint64 kVideoQueueNs = 300 * GST_MSECOND;

// A tracer is the framework's one way to see every element it makes, whichever player makes
// it; this one only looks at software video decoders.
struct DecoderWatch {
    // Must stay the first member: GObject casts a DecoderWatch pointer straight to its parent
    // type.
    GstTracer parent;
};
struct DecoderWatchClass {
    GstTracerClass parent_class;
};

G_DEFINE_TYPE(DecoderWatch, decoder_watch, GST_TYPE_TRACER)

void decoder_watch_class_init(DecoderWatchClass*)
{
}
void decoder_watch_init(DecoderWatch*)
{
}

GstPadProbeReturn on_decoder_event(GstPad* pad, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_OK;
    }
    // The caps still belong to the event, so they are not unreferenced here. A missing width or
    // height stays 0, which leaves the thread count to the decoder.
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    int width = 0;
    int height = 0;
    if (caps && gst_caps_get_size(caps) > 0) {
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(structure, "width", &width);
        gst_structure_get_int(structure, "height", &height);
    }
    // Seen before the decoder handles the caps, so the number holds when it opens, and again
    // at every change of picture.
    GstObject* decoder = gst_pad_get_parent(pad);
    // gst_pad_get_parent returns a reference of its own, released below once the factory name has
    // been copied.
    if (decoder) {
        const int threads = decoder_threads_for(width, height);
        g_object_set(decoder, "max-threads", threads, nullptr);
        GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(decoder));
        const QMutexLocker lock(&g_choice_mutex);
        g_last_choice = DecoderThreadChoice{
            QString::fromUtf8(factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : ""), width,
            height, threads};
        gst_object_unref(decoder);
    }
    return GST_PAD_PROBE_OK;
}

void on_element_new(GObject*, GstClockTime, GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory) {
        return;
    }
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    if (name && std::strcmp(name, "queue") == 0) {
        gchar* element_name = gst_element_get_name(element);
        if (element_name && std::strcmp(element_name, "videoQueue") == 0) {
            // The value passes through variable arguments, so its type must be exactly the
            // property's 64 bits.
            g_object_set(element, "max-size-time", guint64(kVideoQueueNs), nullptr);
        }
        g_free(element_name);
        return;
    }
    if (!name || std::strncmp(name, "avdec_", 6) != 0 ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        return;
    }
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    if (!sink) {
        return;
    }
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, on_decoder_event, nullptr, nullptr);
    gst_object_unref(sink);
}

} // namespace

// Compares areas, not heights: 1280×720 is 921,600 pixels, above 854×480 (409,920) and below
// 1920×1088 (2,088,960), so it gets 4. The product is taken in 64 bits so that large sizes cannot
// overflow an int.
int decoder_threads_for(int width, int height)
{
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const qint64 pixels = qint64(width) * height;
    if (pixels <= qint64(854) * 480) {
        return 2;
    }
    if (pixels <= qint64(1920) * 1088) {
        return 4;
    }
    return 6;
}

void limit_decoder_threads()
{
    static std::atomic<bool> started{false};
    // The atomic exchange lets one caller through even when several arrive at once, so the hook is
    // not registered twice.
    if (started.exchange(true) || !gst_is_initialized()) {
        return;
    }
    // Kept for the life of the program, as the framework keeps its own tracers.
    auto* watch = static_cast<GstTracer*>(g_object_new(decoder_watch_get_type(), nullptr));
    gst_tracing_register_hook(watch, "element-new", G_CALLBACK(on_element_new));
    qCDebug(lc_media) << "software decoders given threads by picture size";
}

// Returns a copy made under the lock; empty until caps have reached a watched decoder.
std::optional<DecoderThreadChoice> last_decoder_thread_choice()
{
    const QMutexLocker lock(&g_choice_mutex);
    return g_last_choice;
}

} // namespace orvela
