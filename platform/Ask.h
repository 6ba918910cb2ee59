#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Small modal questions and notices. Texts are UTF-8.

// A list to pick one item from, the first one selected: the item picked, or nothing on cancel.
std::optional<std::string> PickFromList(QWidget* parent, const std::string& title, const std::string& label,
                                        const std::vector<std::string>& items);

// An information box with one OK button, titled with the application title.
void ShowNotice(QWidget* parent, const std::string& text);
// The same about papers just written in folder (UTF-8), with "Abrir carpeta" beside OK: it shows the
// folder in the system's file manager.
void ShowNotice(QWidget* parent, const std::string& text, const std::string& folder);

// Tests answer the list and record the notices instead of showing them; empty functions give the
// real boxes back.
using ListAnswerer = std::function<std::optional<std::string>(QWidget* parent, const std::string& title,
                                                              const std::vector<std::string>& items)>;
void SetListAnswerer(ListAnswerer answerer);
using NoticeRecorder = std::function<void(QWidget* parent, const std::string& text)>;
void SetNoticeRecorder(NoticeRecorder recorder);
// Tests see the folder "Abrir carpeta" would show instead of the file manager showing it.
using FolderOpener = std::function<void(const std::string& folder)>;
void SetFolderOpener(FolderOpener opener);
