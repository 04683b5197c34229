// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// PortAudio, loaded at run time by its soname (Debian's libportaudio2). Only the calls the
// listener makes; declared here because the run-time package carries no header.
struct PortAudioApi {
    using PaError = int;
    using PaStream = void;
    struct TimeInfo {
        double input_buffer_adc_time;
        double current_time;
        double output_buffer_dac_time;
    };
    using Callback = int(const void* input, void* output, unsigned long frames, const TimeInfo* time_info,
                         unsigned long status_flags, void* user_data);

    static constexpr unsigned long paInt16 = 0x00000008;
    static constexpr int paContinue = 0;
    static constexpr int paComplete = 1;
    static constexpr int paNoDevice = -1;

    PaError (*Pa_Initialize)() = nullptr;
    PaError (*Pa_Terminate)() = nullptr;
    int (*Pa_GetDefaultInputDevice)() = nullptr;
    PaError (*Pa_OpenDefaultStream)(PaStream** stream, int input_channels, int output_channels,
                                    unsigned long sample_format, double sample_rate,
                                    unsigned long frames_per_buffer, Callback* callback,
                                    void* user_data) = nullptr;
    PaError (*Pa_StartStream)(PaStream*) = nullptr;
    PaError (*Pa_CloseStream)(PaStream*) = nullptr;
    const char* (*Pa_GetErrorText)(PaError) = nullptr;

    QString error_text(PaError error) const;

    // The loaded library, or nullptr with a French sentence in *error. Loaded once and kept.
    static const PortAudioApi* load(QString* error);
};

} // namespace orvela
