#include "form/Main1Layout.h"

#include "conv/Ch34Modes.h"

namespace {

std::vector<std::string> Ch34ComboItems() {
    std::vector<std::string> items;
    for (const conv::Ch34ModeRow& row : conv::kCh34Modes) items.emplace_back(row.comboText);
    return items;
}

}  // namespace

using vcl::ComponentKind;

// The table is laid out by hand, one control to a few lines.
// clang-format off
const vcl::FormDescription& Form1Layout() {
    static const vcl::FormDescription layout{
        .name = "Form1",
        .caption = " S24_3LE(3バイト) から S32_LE(4バイト)4chに変換",
        .left = 157, .top = 105, .width = 475, .height = 322,
        .fontName = "ＭＳ Ｐゴシック",
        .fontHeight = 12,
        .components = {
            {.kind = ComponentKind::Memo, .name = "Memo1",
             .left = 16, .top = 168, .width = 385, .height = 81, .tabOrder = 0, .items = {""}},
            {.kind = ComponentKind::Button, .name = "Button1", .caption = "(1) WAVファイル選ぶ",
             .left = 16, .top = 8, .width = 129, .height = 25, .tabOrder = 1,
             .onClick = "Button1Click", .clickOnFileDrop = true},
            {.kind = ComponentKind::OpenDialog, .name = "OpenDialog1",
             .caption = "Open a wav file", .filter = "wav|*.wav|all|*.*", .defaultExt = "wav"},
            {.kind = ComponentKind::Button, .name = "Button2", .caption = "(2)出力ファイルの設定",
             .left = 16, .top = 40, .width = 129, .height = 25, .enabled = false,
             .tabOrder = 2, .onClick = "Button2Click"},
            {.kind = ComponentKind::SaveDialog, .name = "SaveDialog1",
             .filter = "wav|*.wav|all|*.*", .defaultExt = "wav"},
            {.kind = ComponentKind::Button, .name = "Button3", .caption = "(4)終了",
             .left = 16, .top = 104, .width = 129, .height = 25, .tabOrder = 3,
             .onClick = "Button3Click"},
            {.kind = ComponentKind::Button, .name = "Button4", .caption = "(3) S32_LE 4chへ変換",
             .left = 16, .top = 72, .width = 129, .height = 25, .enabled = false,
             .tabOrder = 4, .onClick = "Button4Click"},
            {.kind = ComponentKind::ProgressBar, .name = "ProgressBar1",
             .left = 16, .top = 144, .width = 385, .height = 16, .tabOrder = 5},
            {.kind = ComponentKind::Label, .name = "Label2", .caption = "3ch4chの出力内容",
             .left = 168, .top = 64, .width = 91, .height = 11, .fontHeight = 11},
            {.kind = ComponentKind::Label, .name = "Label3",
             .caption = "S24_3LE, S16_LEのWAVを入力とする。",
             .left = 152, .top = 16, .width = 179, .height = 11, .fontHeight = 11},
            {.kind = ComponentKind::ComboBox, .name = "ComboBox1", .caption = "STEREO",
             .left = 168, .top = 80, .width = 113, .height = 20, .tabOrder = 6,
             .items = Ch34ComboItems()},
            {.kind = ComponentKind::CheckBox, .name = "CheckBox3",
             .caption = "1ch2chは零データにする",
             .left = 168, .top = 104, .width = 145, .height = 17, .tabOrder = 7,
             .fontHeight = 11},
            {.kind = ComponentKind::Button, .name = "Button5", .caption = "(3b)S32_LEへ変換",
             .left = 320, .top = 72, .width = 89, .height = 25, .tabOrder = 8, .fontHeight = 11,
             .onClick = "Button5Click"},
            {.kind = ComponentKind::Edit, .name = "Edit1", .caption = "0",
             .left = 248, .top = 32, .width = 49, .height = 20, .tabOrder = 9},
            {.kind = ComponentKind::CheckBox, .name = "CheckBox1", .caption = "先頭から",
             .left = 168, .top = 32, .width = 81, .height = 17, .tabOrder = 10},
            {.kind = ComponentKind::Label, .name = "Label1", .caption = "秒のみ変換する",
             .left = 304, .top = 32, .width = 82, .height = 12},
        },
    };
    return layout;
}
// clang-format on
