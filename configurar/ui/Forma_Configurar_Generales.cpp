#include "configurar/ui/Forma_Configurar_Generales.h"

TV_Forma_Configurar_Generales::TV_Forma_Configurar_Generales() { setupUi(this); }
