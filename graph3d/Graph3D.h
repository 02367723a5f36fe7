// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "graph3d/Graph3DCellCover.h"
#include "graph3d/Graph3DCells.h"
#include "graph3d/Graph3DDesktop.h"
#include "graph3d/Graph3DTypes.h"
#include "graph3d/Graph3DView.h"
#include "platform/controls/ClientAlign.h"
#include "platform/raster/RasterTarget.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

// What a left-button drag does: nothing, move, turn or zoom the picture.
enum TMouseControl : uint8_t { mcNone, mcMove, mcRotate, mcZoom };

// A family of data lines shown as a surface of quadrilateral cells in parallel
// projection, farthest cells first so that nearer filled cells hide farther
// lines, inside a labelled axes box with a caption and a sunken frame (an axis
// label whose place lies outside the control is moved just inside it). The user
// moves, turns or zooms it with the mouse; a scroll mode steps through the lines.
//
// The control draws on its own bitmap, the size of the widget: a paint request
// runs Paint into it and shows it, and the setters that draw at once draw into
// it and show it without a new Paint. Errors are std::runtime_error; the event
// handlers catch them and show their message.
class TGraph3D : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TGraph3D* sender)>;

    explicit TGraph3D(QWidget* parent = nullptr);
    ~TGraph3D() override;

    // Events; an empty one is skipped. The members below are defined, section
    // by section, in the file each section heading names.
    TNotifyEvent AfterDraw;  // end of a full drawing that asks for it
    TNotifyEvent OnScroll;  // after every scroll step
    TNotifyEvent OnStopScrolling;  // when scrolling ends

    // ---- Data lines and cells (Graph3D.cpp)
    int32_t LineCount() const { return int32_t(lines_.size()); }
    // Throws "Index out of bounds: <index>". The reference lasts until the lines change.
    const TGraphLine& Line(int32_t index) const;
    // Appends a line (see TGraphLine for what is refused); the cells are rebuilt
    // at the next drawing, which is requested.
    void AddLine(std::vector<float> values, float startX, float startY, float endX, float endY);
    // Each of these leaves the cells to be rebuilt and requests a drawing.
    void ClearLines();
    void ClearTrapezes();
    void ClearData();

    int32_t PointsPerLine() const { return pointsPerLine_; }
    // Points taken from every line; at least 2 (std::runtime_error otherwise).
    void SetPointsPerLine(int32_t points);
    const TTrapezeList& Trapezes() const { return trapezes_; }
    bool AutoBuild() const { return autoBuild_; }
    void SetAutoBuild(bool on) { autoBuild_ = on; }
    bool TrapezesBuilt() const { return trapezesBuilt_; }
    TPoint3 DataCenter() const { return dataCenter_; }

    uint8_t ClipMode() const { return clipMode_; }
    // 0 none, 1 raise heights below ClipLevel to it, 2 lower those above it;
    // other values throw.
    void SetClipMode(int32_t mode);
    float ClipLevel() const { return clipLevel_; }
    // A finite height in graph units; NaN and infinities throw.
    void SetClipLevel(float level);
    const TColorScale& ColorScale() const { return colorScale_; }

    bool FixedScale() const { return fixedScale_; }
    void SetFixedScale(bool on) { fixedScale_ = on; }
    float FixedZMin() const { return fixedZMin_; }
    void SetFixedZMin(float value) { fixedZMin_ = value; }
    float FixedZMax() const { return fixedZMax_; }
    void SetFixedZMax(float value) { fixedZMax_ = value; }

    // ---- Appearance (Graph3D.cpp)
    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool on);
    TColor DataColor() const { return dataColor_; }
    void SetDataColor(TColor color);
    bool UseColors() const { return useColors_; }
    void SetUseColors(bool on);
    TColor AxesColor() const { return axesColor_; }
    void SetAxesColor(TColor color);
    bool DrawAxes() const { return drawAxes_; }
    void SetDrawAxes(bool on);
    bool DrawHiddenLines() const { return drawHiddenLines_; }
    void SetDrawHiddenLines(bool on);
    const std::string& LabelX() const { return labelX_; }
    void SetLabelX(const std::string& label);
    const std::string& LabelY() const { return labelY_; }
    void SetLabelY(const std::string& label);
    const std::string& LabelZ() const { return labelZ_; }
    void SetLabelZ(const std::string& label);
    const std::string& ZLabelBase() const { return zLabelBase_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The background; the window colour unless set.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // The canvas font. Setting another font object copies it and draws.
    TFont& Font() { return Canvas().Font; }
    void SetFont(const TFont& font);
    TAlign Align() const { return clientAlign_->Align(); }
    // alClient fills the parent widget and follows its size.
    void SetAlign(TAlign align) { clientAlign_->SetAlign(align); }

    // ---- View (Graph3D.cpp; the projection itself is Graph3DView.h)
    int32_t Theta() const { return RadiansToDegrees(thetaRad_); }
    void SetTheta(int32_t degrees);
    int32_t Phi() const { return RadiansToDegrees(phiRad_); }
    void SetPhi(int32_t degrees);
    float ThetaRad() const { return thetaRad_; }
    float PhiRad() const { return phiRad_; }
    const TViewTransform& View() const { return view_; }
    float ZoomX() const { return zoomX_; }
    void SetZoomX(float zoom);
    float ZoomY() const { return zoomY_; }
    void SetZoomY(float zoom);
    TPoint Offset() const { return offset_; }
    TPoint Origin() const { return view_.Origin; }
    int32_t ViewPercentage() const { return viewPercentage_; }
    void SetViewPercentage(int32_t percentage);
    int32_t FirstLine() const { return firstLine_; }
    void SetFirstLine(int32_t line);
    int32_t LastLine() const { return lastLine_; }
    void SetLastLine(int32_t line);

    TPoint Project(const TPoint3& p) const { return view_.Project(p); }
    void SetOffset(TPoint offset);
    void CenterView();
    void UpdateScale();

    // Change markers, read and cleared by PrepareView.
    bool SizeChanged() const { return sizeChanged_; }
    bool OffsetChanged() const { return offsetChanged_; }
    bool AnglesChanged() const { return anglesChanged_; }
    bool ClipChanged() const { return clipChanged_; }
    bool ColorsChanged() const { return colorsChanged_; }

    // ---- Building and drawing (Graph3DDrawing.cpp; the cells are Graph3DCells.h)
    void BuildTrapezes();
    // Brings the cells and the view up to date as the change markers say.
    void PrepareView();
    void DrawSurface(TCanvas& canvas);
    void DrawGraph(TCanvas& canvas, bool fireAfterDraw);
    void Paint() { DrawGraph(Canvas(), true); }
    void ClearBackground(TCanvas& canvas);
    void DrawFrame(TCanvas& canvas);
    void DrawCaption(TCanvas& canvas);
    // The five box lines on the control's canvas; false paints them in the background colour.
    void DrawAxesBox(bool show);

    // ---- The widget (Graph3DDisplay.cpp)
    // The control's canvas and bitmap, kept at the widget's size. A size change
    // not yet reported by the platform (hidden widget) is handled here first.
    TCanvas& Canvas();
    const TBitmap& Bitmap()
    {
        Canvas();
        return bitmap_;
    }
    int32_t Width() const { return width(); }
    int32_t Height() const { return height(); }

    // ---- Mouse and scrolling (Graph3DMouse.cpp)
    TMouseControl MouseControl() const { return mouseControl_; }
    void SetMouseControl(TMouseControl control) { mouseControl_ = control; }
    TPoint LastMousePoint() const { return lastMousePoint_; }
    bool MouseDragging() const { return mouseDragging_; }
    bool PreviewShown() const { return previewShown_; }
    // A drag is under way and shows its preview in place of the surface.
    bool DragPreviewShown() const { return mouseDragging_ && previewShown_; }
    bool Scrolling() const { return scrolling_; }
    bool ScrollInterrupted() const { return scrollInterrupted_; }
    int32_t ScrollIndex() const { return scrollIndex_; }
    uint8_t ScrollSpeed() const { return scrollSpeed_; }
    void SetScrollSpeed(uint8_t milliseconds) { scrollSpeed_ = milliseconds; }
    bool IncrementalScroll() const { return incrementalScroll_; }
    void SetIncrementalScroll(bool on) { incrementalScroll_ = on; }

    // The mouse steps in client coordinates, as the event handlers run them.
    void LeftButtonDown(int32_t x, int32_t y);
    void MouseMoveTo(int32_t x, int32_t y);
    void LeftButtonUp();
    void MouseLeave();

    // Runs the scroll loop inside the call; returns when scrolling stops or a
    // drag pauses it. Safe against the control being destroyed inside the loop.
    void StartScrolling();
    void StopScrolling();
    bool CursorInClient() const;
    void SetDesktopHooks(TDesktopHooks hooks);

protected:
    // Graph3DDisplay.cpp
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Graph3DMouse.cpp
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum TBoxLine { blXAxis, blYAxis, blZAxis, blOppositeXEdge, blOppositeYEdge };

    // The steps of PrepareView and DrawGraph (Graph3DDrawing.cpp; UpdateEye
    // in Graph3D.cpp).
    void UpdateEye();
    void AssignColors();
    void SortTrapezes();
    void ProjectTrapezes();
    template <class Body>
    void ForShownCells(bool nearestFirst, Body&& body);
    void DrawSurfaceNearestFirst(TCanvas& canvas, const RasterTarget& target, bool fill, Bgr brush);
    void DrawSurfaceFarthestFirst(TCanvas& canvas, const RasterTarget& target, bool direct, bool fill, Bgr brush);
    void EraseFrame(TCanvas& canvas);
    void DrawXAxis(TCanvas& canvas, bool show, TPenStyle penStyle);
    void DrawYAxis(TCanvas& canvas, bool show, TPenStyle penStyle);
    void DrawZAxis(TCanvas& canvas, bool show, TPenStyle penStyle);
    void DrawOppositeXEdge(TCanvas& canvas, bool show, TPenStyle penStyle);
    void DrawOppositeYEdge(TCanvas& canvas, bool show, TPenStyle penStyle);
    void DrawBoxLine(TCanvas& canvas, TBoxLine line, bool show, TPenStyle penStyle);
    TPoint LabelPosition(TPoint anchor, TPoint size) const;
    // The five lines of the axes box in drawing order.
    using TBoxRoutine = void (TGraph3D::*)(TCanvas&, bool, TPenStyle);
    static const std::array<TBoxRoutine, 5> kBoxLines;
    void DrawFramePath(TCanvas& canvas, TColor dark, TColor light);
    void LinesChanged();  // Graph3D.cpp
    // Graph3DDisplay.cpp
    void HandleSizeChange();
    void RequestPaint();
    void BitmapDrawn();
    void ShowError(const std::string& message);
    // Runs an event handler's body; an error is shown, not passed on to Qt.
    void Guarded(const std::function<void()>& body);

    TBitmap bitmap_;
    QImage shownImage_;  // the bitmap as last shown, top-down for Qt
    QSize handledSize_{-1, -1};
    bool paintRequested_ = true;  // the next paint event must run Paint
    bool showRequested_ = false;  // the bitmap was drawn outside Paint and waits to be shown
    bool painting_ = false;
    std::string lastPaintError_;  // shown once until a drawing succeeds
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<const TDesktopHooks> desktop_;

    std::vector<TGraphLine> lines_;
    TTrapezeList trapezes_;
    TCellCover cover_;  // the work space of DrawSurfaceNearestFirst
    int32_t pointsPerLine_ = 50;
    TPoint3 dataCenter_;
    bool autoBuild_ = true;
    bool trapezesBuilt_ = false;

    float thetaRad_ = 0;
    float phiRad_ = 0;
    TViewTransform view_;
    TPoint offset_;
    float zoomX_ = 0.55f;
    float zoomY_ = 0.55f;
    int32_t viewPercentage_ = 100;
    TPoint3 eye_{1, 1, 1};
    bool sizeChanged_ = false;
    bool offsetChanged_ = false;
    bool anglesChanged_ = false;
    bool clipChanged_ = false;
    bool colorsChanged_ = false;

    TMouseControl mouseControl_ = mcNone;
    TPoint lastMousePoint_;
    bool mouseDragging_ = false;
    bool previewShown_ = false;
    bool scrolling_ = false;
    bool scrollInterrupted_ = false;
    int32_t scrollIndex_ = 0;
    uint8_t scrollSpeed_ = 0;
    bool incrementalScroll_ = true;

    std::string caption_;
    std::string labelX_ = "X";
    std::string labelY_ = "Y";
    std::string labelZ_ = "Val";
    std::string zLabelBase_ = "Val";
    TColor color_ = clWindow;
    TColor axesColor_ = clBlue;
    TColor dataColor_ = clBlack;
    bool showFrame_ = true;
    bool drawAxes_ = true;
    bool drawHiddenLines_ = true;
    int32_t firstLine_ = -10;
    int32_t lastLine_ = -9;
    bool useColors_ = false;
    TColorScale colorScale_ = DefaultColorScale();
    uint8_t clipMode_ = 0;
    float clipLevel_ = 95.0f;
    bool fixedScale_ = false;
    float fixedZMin_ = 0;
    float fixedZMax_ = 0;
    TClientAlign* clientAlign_ = new TClientAlign(this);
};
