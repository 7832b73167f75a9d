// The main window: its components, the five click handlers, the state that one click
// hands on to the next, and the methods that read WAV headers and convert.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

struct ConversionKind;

class TForm1 : public vcl::TForm {
public:
    TMemo* Memo1;
    TButton* Button1;
    TOpenDialog* OpenDialog1;
    TButton* Button2;
    TSaveDialog* SaveDialog1;
    TButton* Button3;
    TButton* Button4;
    TProgressBar* ProgressBar1;
    TLabel* Label2;
    TLabel* Label3;
    TComboBox* ComboBox1;
    TCheckBox* CheckBox3;
    TButton* Button5;
    TEdit* Edit1;
    TCheckBox* CheckBox1;
    TLabel* Label1;

    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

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
    int32_t limitFrames = 0;
    // Whether the last header read met a chunk that it could take for the data chunk: the
    // second chunk, the chunk after "fact" when its id is "data", or "data" found by search.
    bool dataChunkFound = false;

    bool ReadWavHeader(int keepOpen);
    bool ConvertToS32();
    void ReadLengthLimit();
    bool ConvertTo4chS32();
    double Sample24ToReal(const uint8_t* src);
    int32_t RealToSample32(uint8_t* dst, double x);

private:
    void ResetStreamFields();
    bool RunConversion(const ConversionKind& kind);
};

extern TForm1* Form1;
