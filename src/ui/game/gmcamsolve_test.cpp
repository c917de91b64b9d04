// The view's numbers against numpy's float64 figures of the same rules (tools/gmcam/camref.py): the
// pitch curve, the cut of an eye below its target, the easing of the rate and the jump of a far
// goal; and the solver's floors and the view's unset yaw.
#include "ui/game/gmcamsolve.h"

#include <cmath>

#include "ui/game/gmcam_test.h"
#include "ui/game/gmcamsmooth.h"

namespace {

// The figures of `camref.py numbers`, by what they are.
enum SolveFigure {
    FIGURE_CURVE_25,
    FIGURE_CURVE_100,
    FIGURE_CURVE_400,
    FIGURE_CURVE_900,
    FIGURE_CUT,
    FIGURE_RATE,
    FIGURE_SMOOTH_499,
    FIGURE_SMOOTH_500,
    FIGURE_ALPHA_65,
    FIGURE_ALPHA_60,
    FIGURE_ALPHA_55,
    FIGURES
};

}  // namespace

TEST_F(GmCamTerrainTest, TheViewsNumbersAreNumpys) {
    const std::vector<double> figures = GmCamReference("numbers");
    ASSERT_EQ(figures.size(), size_t(FIGURES));
    // The reference says what the camera's rules say.
    EXPECT_NEAR(figures[FIGURE_CURVE_100], -0.0575, 1e-4);
    EXPECT_NEAR(figures[FIGURE_CUT], 203.03, 0.01);

    GmCamView view;
    GmCamViewInit(&view, 1.0f);
    const float distances[] = {25, 100, 400, 900};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(GmCamPitchCurve(view, distances[i]), figures[FIGURE_CURVE_25 + i], 1e-5) << distances[i];

    // An eye pitched 0.3 below its target stays within 60 under it.
    GmCamView* camera = View();
    camera->m_manual = 1;
    camera->m_pitch = camera->m_targetPitch = -0.3f;
    camera->m_distance = camera->m_targetDistance = 300;
    GmCamSolve(camera, 0.1f, 6.0f, {1000, 1000, -500}, {1, 0}, 1.0f);
    EXPECT_NEAR(camera->m_distance, figures[FIGURE_CUT], 0.01);

    // A rate of 0.2 left by the orbit eases toward 6.
    camera->m_rate = 0.2f;
    GmCamSolve(camera, 0.1f, 6.0f, {1000, 1000, -500}, {1, 0}, 1.0f);
    EXPECT_NEAR(camera->m_rate, figures[FIGURE_RATE], 1e-5);

    // A goal 499 from the last is smoothed, one 500 away taken at once.
    for (float goal : {499.0f, 500.0f}) {
        GmCamPoint point = {{0, 0, 0}, {0, 0, 0}};
        GmCamSmoothPoint(&point, 0.01f, GM_CAM_UNSET, 10, {goal, 0, 0}, true);
        EXPECT_NEAR(point.current.x, figures[goal < 500 ? FIGURE_SMOOTH_499 : FIGURE_SMOOTH_500], 1e-3) << goal;
    }
}

TEST_F(GmCamTerrainTest, APitchCurveBelowItsNearDistanceIsFlat) {
    // The orbit's curve (150 to 700) left behind for a follow camera zoomed in to 25.
    GmCamView view;
    GmCamViewInit(&view, 1.0f);
    view.m_curveNear = 150;
    view.m_curveFar = 700;
    EXPECT_EQ(GmCamPitchCurve(view, 25), view.m_pitchNear);
    EXPECT_EQ(GmCamPitchCurve(view, 149), view.m_pitchNear);
}

TEST_F(GmCamTerrainTest, ATargetUnderTheSeaIsLiftedToItsCeilingAndTheEyeWithIt) {
    GmCamView* view = View();
    view->m_pitch = view->m_targetPitch = 0;
    view->m_distance = view->m_targetDistance = 300;
    view->m_flags |= GM_CAM_VIEW_NO_CLEARANCE | GM_CAM_VIEW_NO_OBSTACLES;
    GmCamSolve(view, 1.0f, 6.0f, {1000, 1000, 500}, {1, 0}, 1.0f);
    EXPECT_FLOAT_EQ(view->m_target.current.z, -20.0f);
    EXPECT_FLOAT_EQ(view->m_eye.current.z, -20.0f);
    // Every timer went on by the step, the unset ones stayed infinitely long ago.
    EXPECT_FLOAT_EQ(view->m_resetTimer, 1.0f);
    EXPECT_EQ(view->m_clickTimer, GM_CAM_UNSET);
}
