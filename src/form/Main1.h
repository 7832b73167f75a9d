// The main window: its components, the five click handlers, the state that one click
// hands on to the next, and the methods that read WAV headers and convert.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/CommandLineAdditions.h"
#include "run/Outcome.h"
#include "run/RunBlocks.h"
#include "run/RunPlan.h"
#include "run/TagCopy.h"
#include "vcl/Forms.h"

using vcl::TButton;
using vcl::TCheckBox;
using vcl::TComboBox;
using vcl::TComponent;
using vcl::TEdit;
using vcl::TLabel;
using vcl::TMemo;
using vcl::TObject;
using vcl::TOpenDialog;
using vcl::TProgressBar;
using vcl::TSaveDialog;

class ConversionKind;
class OutputFile;
class OutputTarget;

class TForm1 : public vcl::TForm {
public:
    TMemo* Memo1;                // the log
    TButton* Button1;            // (1) chooses the input
    TOpenDialog* OpenDialog1;    // holds the input path
    TButton* Button2;            // (2) chooses the output
    TSaveDialog* SaveDialog1;    // holds the output path
    TButton* Button3;            // (4) exits
    TButton* Button4;            // (3) the four-channel conversion
    TProgressBar* ProgressBar1;  // how much of the input a conversion has done
    TLabel* Label2;
    TLabel* Label3;
    TComboBox* ComboBox1;  // what channels 3 and 4 carry
    TCheckBox* CheckBox3;  // channels 1 and 2 silent
    TButton* Button5;      // (3b) the same-channel conversion
    TEdit* Edit1;          // the length limit in seconds
    TCheckBox* CheckBox1;  // whether the length limit applies
    TLabel* Label1;

    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

    // The form's state fields, kept whole, each as its step sets it, whether a later step
    // reads it or not: fileSize and navg are set and never read (a run takes the input's
    // length from the open file and needs no byte rate), and the 32-bit limitFrames stands
    // beside the 64-bit count a conversion stops at.
    FILE* testFile = nullptr;
    int32_t fileSize = 0;
    int32_t freq = 0;
    int16_t nblock = 0;
    int16_t nbit = 0;
    int16_t channel = 0;
    uint32_t navg = 0;
    uint8_t fmtRecord[20] = {};
    uint32_t dataSize = 0;
    int inFd = 0;
    int outFd = 0;
    float limitSeconds = 0.0f;
    int32_t limitFrames = 0;  // the form's 32-bit field: what 32 bits hold of limitFrames64
    // The length limit as (3) read it, in 64 bits, not held to the 32-bit range: the one
    // value a conversion plans with (-1 when the limit is off).
    int64_t limitFrames64 = 0;
    // What the last header read found besides the stream fields: whether it identified the
    // data chunk, where the samples start, and an RF64 file's 64-bit data size.
    bool dataChunkFound = false;
    int64_t sampleDataStart = 0;
    std::optional<uint64_t> ds64DataSize;
    std::optional<std::array<uint8_t, 16>> subFormat;  // of an extensible fmt chunk
    // The header was the command line's decoder's presentation of the input file.
    bool inputDecoded = false;

    // The outcome of the step that ran last: what the command-line tool decides on.
    Result lastStep;
    ConversionStats lastRun;

    // What the last conversion did with the input's tag chunks: what it copied and left out.
    CopiedTags lastTags;

    // What the command line adds; the window leaves it as it is.
    CommandLineAdditions commandLine;

    Result ReadWavHeader(int keepOpen);
    Result ConvertToS32();
    void ReadLengthLimit();
    Result ConvertTo4chS32();
    // The sample codec, members of the form as its declaration has always had them. Nothing
    // in the program calls them: the four-channel transform calls conv's functions directly.
    double Sample24ToReal(const uint8_t* src);
    int32_t RealToSample32(uint8_t* dst, double x);

    // The work of (1) and (2), behind their click handlers.
    Result SelectInput();
    Result SelectOutput();
    // The refusals of a conversion that are known before (2): the data chunk, the sample
    // format, the 4 GiB limit when RF64 is not allowed (with the length-limit controls as
    // they stand; throws like (3) for a limit that is not a number), `output` naming the
    // input, and the whole file planned there (kept tags included) passing a file-size
    // limit. Logs nothing.
    Result Preflight(bool fourChannel, const std::string& output);
    // What the last header read found of the samples (the command line's hints read it).
    SampleFormat Format() const;

private:
    void ResetStreamFields();
    void CloseInput();
    // What the last header read found, as a run plans with it.
    StreamFacts Facts() const;
    // The length-limit controls as a frame count, `seconds` set to what Edit1 says; -1 when
    // the limit is off. The one reader of Edit1: ReadLengthLimit logs what it read, the
    // pre-flight plans with it without logging.
    int64_t LimitFrames(float& seconds) const;
    // The bytes of the input file open as `fd` as the header read and the runs read them:
    // the file's own, or the presentation of the command line's decoder, which `decoded`
    // then holds. DecoderRefused when the decoder cannot open it.
    Result PresentInput(int fd, std::shared_ptr<wav::ByteSource>& source,
                        std::shared_ptr<DecodedInput>& decoded) const;
    // The bytes after the first sample byte at `start`: of the file open as `fd`
    // (BytesAfter; kUnknownLength for the stream, fd < 0), or of its presentation `decoded`
    // (kUnknownLength when its length is not known).
    static int64_t AvailableBytes(int fd, DecodedInput* decoded, int64_t start);
    // Plans a run of `kind` over the input the last header read described, from the file
    // open as `fd` (-1 for the command line's stream) or its presentation `decoded`, with
    // `tagBytes` of kept tags before the output's samples, as the run and the pre-flight
    // both do; `available` gets AvailableBytes.
    Result PlanOnInput(int fd, DecodedInput* decoded, const ConversionKind& kind,
                       int64_t frameLimit, uint64_t tagBytes, RunPlan& plan,
                       int64_t& available) const;
    OutputSink Sink() const { return SinkOf(commandLine.outputStreamFd); }
    Result RunConversion(const ConversionKind& kind);
    // The output of the run: the command line's output stream, or the file CreateOutput makes.
    Result OpenOutput(const RunPlan& plan, std::unique_ptr<OutputTarget>& output);
    // Creates the output under SaveDialog1's name as the name's judgement allows: asks
    // before replacing a file.
    Result CreateOutput(OutputFile& file, const RunPlan& plan);
    // The question about replacing an existing output file; true for Yes.
    bool AskToReplace();
    // Whether the output the plan knows the size of (kept tags included) fits the limits at
    // `output`.
    Result PlannedFileFits(const RunPlan& plan, const std::string& output) const;
    // The bytes of the tag chunks that the last header read found and a run would copy, read
    // from the input's bytes `source` as the run reads them; 0 when the command line keeps none.
    uint64_t KeptTagBytes(wav::ByteSource& source) const;
    // Logs the outcome's line, if it has one, and keeps it as the last step's.
    Result Report(Result result);

    // The input of the header read and the run: the opened file, its decoded presentation
    // (which decodedInput_ holds then too), or the command line's stream.
    std::shared_ptr<wav::ByteSource> inputSource_;
    std::shared_ptr<DecodedInput> decodedInput_;
    // The tag chunks the last header read found, when the command line keeps tags.
    std::vector<wav::TagChunk> tagChunks_;
};

extern TForm1* Form1;
