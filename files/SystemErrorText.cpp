// Spanish for every errno value the file layer may meet, on either system.
#include <cerrno>
#include <string>

#include "files/AtomicFile.h"
#include "files/FileSystem.h"

// Gives a lower-case clause with no full stop, ready to follow a caller's own words. Codes that
// mean the same to the user share one text, and a code without a text of its own still gets an
// answer from the default branch.
std::string SystemErrorText(int error) {
    // Numbers only some systems have; 0 where the system has none.
    if (error == kNotAPlainFile) return "no es un archivo común, sino una tubería o un dispositivo";
    // Compared here and not as case labels, because two constants that are both 0 would be
    // duplicate labels and would not compile. The test for 0 keeps an error of 0 from matching a
    // constant the system lacks.
    if (error != 0 && error == kQuotaExceeded) return "se agotó la cuota de disco";
    if (error != 0 && error == kStaleNetworkFile) return "el archivo en la red ya no es válido";
    switch (error) {
        case ENOENT:
            return "no existe la carpeta o el archivo";
        case ENOTDIR:
            return "una parte de la ruta no es una carpeta";
        case EISDIR:
            return "es una carpeta, no un archivo";
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case EROFS:
            return "el disco es de solo lectura";
        case ENOSPC:
            return "no queda espacio en el disco";
        // DiskWriter also gives this code when a write returns 0 without an errno.
        case EIO:
            return "error de entrada o salida del disco";
        case ENAMETOOLONG:
            return "el nombre es demasiado largo";
        // EMFILE is the limit of this process, ENFILE that of the whole system.
        case EMFILE:
        case ENFILE:
            return "hay demasiados archivos abiertos";
        // A rename cannot cross file systems, so the temporary file has to be on the same one as
        // its destination.
        case EXDEV:
            return "el archivo temporal y el destino están en discos distintos";
        case EBUSY:
            return "el archivo está en uso";
        case ELOOP:
            return "la ruta tiene demasiados enlaces simbólicos";
        case EFBIG:
            return "el archivo es demasiado grande";
        // Seen only where SIGPIPE does not end the process first.
        case EPIPE:
            return "la salida se cerró antes de terminar";
        case ENOMEM:
            return "no hay memoria suficiente";
        case EBADF:
            return "el archivo no está abierto para esta operación";
        // DiskWriter takes this code from a direct write as a cue to use the cache, so from there
        // it comes only from an ordinary write.
        case EINVAL:
            return "el sistema no admite la operación con estos valores";
        case EEXIST:
            return "ya existe";
        case ENOTEMPTY:
            return "la carpeta no está vacía";
        case ETXTBSY:
            return "el archivo es un programa en uso";
        case EAGAIN:
            return "el recurso no está disponible por ahora";
        case EINTR:
            return "la operación fue interrumpida";
        case ENXIO:
        case ENODEV:
            return "el dispositivo no existe o no está conectado";
        case ESPIPE:
            return "no se puede saltar dentro de una tubería";
        case EOVERFLOW:
            return "el archivo es demasiado grande para leerlo";
        case ENOSYS:
        case EOPNOTSUPP:
            return "el sistema no admite la operación";
        case EMLINK:
            return "hay demasiados enlaces";
        case ETIMEDOUT:
            return "se agotó el tiempo de espera";
        case ENOTCONN:
        case ECONNRESET:
        case ECONNABORTED:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
            return "se perdió la conexión con la red";
        // For example, a code of 200 with no case above gives "error del sistema número 200".
        default:
            // The system's own text would be English: the number lets support look it up.
            return "error del sistema número " + std::to_string(error);
    }
}
