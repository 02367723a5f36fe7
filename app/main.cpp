#include "app/KorvanApplication.h"
#include "app/MainFrm.h"

int main(int argc, char* argv[])
{
    TKorvanApplication app(argc, argv);
    int result = 0;
    {
        TMainForm mainForm;
        mainForm.show();
        result = app.exec();
    }
    return result;
}
