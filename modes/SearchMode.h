#pragma once
class QObject;
class TVideoImageForm;

// What the main window needs of an analysis mode object: it is constructed
// with the image window (and hooks its OnFrame), runs one step on request and
// unhooks itself when destroyed.
class TSearchMode {
public:
    virtual ~TSearchMode() = default;
    virtual void ProcessFrame(QObject* Sender, TVideoImageForm* Form) = 0;
};
