// The form's construction and the exit button.
#include "form/Main1.h"

#include "form/Main1Layout.h"
#include "vcl/Windows.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Layout()) {
    Memo1 = Find<TMemo>("Memo1");
    Button1 = Find<TButton>("Button1");
    OpenDialog1 = Find<TOpenDialog>("OpenDialog1");
    Button2 = Find<TButton>("Button2");
    SaveDialog1 = Find<TSaveDialog>("SaveDialog1");
    Button3 = Find<TButton>("Button3");
    Button4 = Find<TButton>("Button4");
    ProgressBar1 = Find<TProgressBar>("ProgressBar1");
    Label2 = Find<TLabel>("Label2");
    Label3 = Find<TLabel>("Label3");
    ComboBox1 = Find<TComboBox>("ComboBox1");
    CheckBox3 = Find<TCheckBox>("CheckBox3");
    Button5 = Find<TButton>("Button5");
    Edit1 = Find<TEdit>("Edit1");
    CheckBox1 = Find<TCheckBox>("CheckBox1");
    Label1 = Find<TLabel>("Label1");
    BindEvents({
        {"Button1Click", [this](TObject* sender) { Button1Click(sender); }},
        {"Button3Click", [this](TObject* sender) { Button3Click(sender); }},
        {"Button2Click", [this](TObject* sender) { Button2Click(sender); }},
        {"Button4Click", [this](TObject* sender) { Button4Click(sender); }},
        {"Button5Click", [this](TObject* sender) { Button5Click(sender); }},
    });

    vcl::Application->MessageBox(kStartupWarningText, kStartupWarningCaption, vcl::MB_OK);
}

void TForm1::Button3Click(TObject* /*Sender*/) { Close(); }

Result TForm1::Report(Result result) {
    if (const char* line = LogLine(result.outcome)) Memo1->Lines->Add(line);
    lastStep = result;
    return result;
}
