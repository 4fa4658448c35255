// Identifiers of the context-menu handler; the same values stand in plCtxMenuHandler.idl.
#pragma once
#include <windows.h>

// {84BE307E-2A78-4B60-9B5F-41D95449B663}
constexpr CLSID kClsidCtxMenuHandler = {0x84be307e, 0x2a78, 0x4b60, {0x9b, 0x5f, 0x41, 0xd9, 0x54, 0x49, 0xb6, 0x63}};
// {A2875418-3F7C-47A7-9DDE-929C0826F307}
constexpr IID kIidICtxMenuHandler = {0xa2875418, 0x3f7c, 0x47a7, {0x9d, 0xde, 0x92, 0x9c, 0x08, 0x26, 0xf3, 0x07}};
// {654DC9BD-5F67-4267-A77C-C4E9FA07EA02}
constexpr GUID kLibidCtxMenuHandler = {0x654dc9bd, 0x5f67, 0x4267, {0xa7, 0x7c, 0xc4, 0xe9, 0xfa, 0x07, 0xea, 0x02}};

#define PLCTX_PROGID "PlCtxMenuHandler.CtxMenuHandler.1"
#define PLCTX_PROGID_INDEPENDENT "PlCtxMenuHandler.CtxMenuHandler"
#define PLCTX_DESCRIPTION "CtxMenuHandler Class"
#define PLCTX_HANDLER_NAME "QRW.Plurana"  // the entry under ShellEx\ContextMenuHandlers
